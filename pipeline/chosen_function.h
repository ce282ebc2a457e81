// A function chosen for pictures as indexes, titles and file names show
// it.
#ifndef QVB_PIPELINE_CHOSEN_FUNCTION_H_
#define QVB_PIPELINE_CHOSEN_FUNCTION_H_

#include <string>
#include <string_view>
#include <vector>

#include "pipeline/source_walk.h"

namespace qvb {

struct ChosenFunction {
  // Its name (PrintableUtf8), or its declaration when the name is hidden.
  std::string name;
  // The declaration as one line (DeclarationHeading).
  std::string declaration;
  int line = 0;    // where the declaration starts, from 1
  int column = 0;  // and its byte on that line, from 1
  bool closed = false;
  // SafeFunctionFileName of the name as written: how its picture file is
  // named, without the suffix, unless another function of the same source
  // gets the same (PictureStems).
  std::string file_stem;
};

// `declaration` as one printable line: every run of blanks and line ends
// one space, none at either end, what is not printable UTF-8 replaced.
std::string DeclarationHeading(std::string_view declaration);

// A function's name made safe for file systems: every byte but letters,
// digits, `_`, `-`, `~` and `.` as `_`, `::` as `.`, never starting with
// `.`, at most 200 bytes; "function" when the declaration hides it.
std::string SafeFunctionFileName(std::string_view name);

// What indexes and titles show of `function`, found in `source`.
ChosenFunction DescribeFunction(const FoundFunction& function,
                                std::string_view source);

// Whether `function` is one that is chosen by line (only_line 0: any);
// the walk has already chosen by name.
bool IsChosenLine(const FoundFunction& function, int only_line);

// The functions of `source` that `only_functions` (IsChosen) and
// `only_line` choose, without drawing them: cheap next to drawing.
std::vector<ChosenFunction> ListChosenFunctions(
    std::string_view source, const std::vector<std::string>& only_functions,
    int only_line);

// The stems of the picture files of `functions` (one source's, in order),
// none alike: each function's file_stem, then `.LINE` when another has the
// same stem, then `.COLUMN` when another also starts on that line (two
// overloads defined on one line). Functions that are not closed get no
// picture, but their place in the list (an empty stem).
std::vector<std::string> PictureStems(
    const std::vector<ChosenFunction>& functions);

}  // namespace qvb

#endif  // QVB_PIPELINE_CHOSEN_FUNCTION_H_
