// The picture formats of one source text: every chosen function drawn by
// the engine in this process and written as SVG, PNG, PDF, HTML or LaTeX.
#ifndef QVB_PIPELINE_PICTURE_CONVERSION_H_
#define QVB_PIPELINE_PICTURE_CONVERSION_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/layout.h"
#include "picture/figure.h"
#include "pipeline/engine_body_converter.h"
#include "pipeline/source_walk.h"

namespace qvb {

enum class PictureFormat { kSvg, kPng, kPdf, kHtml, kTex };

// "svg", "png", "pdf", "html" or "tex"; nothing for any other name.
std::optional<PictureFormat> ParsePictureFormat(std::string_view name);

// The file name suffix of `format`, with its dot.
std::string_view PictureSuffix(PictureFormat format);

// Whether `format` writes a file per function (SVG, PNG) rather than one
// per source file.
bool IsPerFunction(PictureFormat format);

inline constexpr double kDefaultPngScale = 2;

struct PictureOptions {
  PictureFormat format = PictureFormat::kSvg;
  int width = kWidthBudget;  // the layout's column budget, as for text
  IfLabels labels = IfLabels::kLetters;
  double scale = kDefaultPngScale;  // PNG only
  // When not empty, only these functions (IsChosen).
  std::vector<std::string> only_functions;
  // When not 0, only the function whose declaration starts on this line
  // (so that one of several overloads can be chosen).
  int only_line = 0;
  // Past this, bodies are drawn without structure (see
  // EngineBodyConverter), in time near their size.
  DrawDeadline deadline = DrawDeadline::max();
};

// A chosen function as indexes and titles show it.
struct ChosenFunction {
  // Its name (PrintableUtf8), or its declaration when the name is hidden.
  std::string name;
  // The declaration as one line (DeclarationHeading).
  std::string declaration;
  int line = 0;  // where the declaration starts, from 1
  bool closed = false;
  // SafeFunctionFileName of the name as written: how its picture file is
  // named, without the suffix.
  std::string file_stem;
};

// `declaration` as one printable line: every run of blanks and line ends
// one space, none at either end, what is not printable UTF-8 replaced.
std::string DeclarationHeading(std::string_view declaration);

// A function's name made safe for file systems, as PictureFile.name
// starts.
std::string SafeFunctionFileName(std::string_view name);

// What indexes and titles show of `function`.
ChosenFunction DescribeFunction(const FoundFunction& function);

// Whether `function` is one that `options` choose by line (only_line);
// the walk has already chosen by name.
bool IsChosenLine(const FoundFunction& function, int only_line);

struct PictureFile {
  // Per function: the function's name made safe for file systems (every
  // byte but letters, digits, `_`, `-`, `~` and `.` as `_`, `::` as `.`,
  // never starting with `.`, at most 200 bytes; "function" when the
  // declaration hides it), then `.LINE` when another function of the same
  // source gets the same name, then the suffix: `f.svg`, `A.f.42.png`.
  // Per source file: empty.
  std::string name;
  std::string bytes;
};

struct PictureResult {
  std::vector<PictureFile> files;
  // Every chosen function in source order: its name (or declaration when
  // the name is hidden), as an index lists it.
  std::vector<std::string> functions;
  // The same functions with their declarations and lines.
  std::vector<ChosenFunction> chosen;
  // The declaration lines of bodies that never close. They get no
  // picture; a PDF page, the HTML page and the LaTeX document say so.
  std::vector<int> unclosed_lines;
};

// Draws every function of `source` (read as UTF-8) that options choose,
// each at options.width. `title` names the source in documents (PDF page
// titles are the declarations; the HTML page and the LaTeX document are
// headed by `title`). Throws Exception when a PNG would be too large.
PictureResult DrawPictures(std::string_view source, std::string_view title,
                           const PictureOptions& options);

// Hears of each chosen function and its picture's bytes (empty when the
// body never closes).
using PictureVisitor =
    std::function<void(const ChosenFunction& function, std::string bytes)>;

// Draws every function of `source` that options choose as options.format
// (kSvg or kPng), the same bytes DrawPictures gives it, one at a time in
// source order, and hands each to `each` before the next is drawn. `each`
// may throw to end the walk. Throws what DrawPictures throws.
void DrawEachPicture(std::string_view source, const PictureOptions& options,
                     const PictureVisitor& each);

// The functions of `source` that `only_functions` and `only_line` choose,
// without drawing them: cheap next to drawing.
std::vector<ChosenFunction> ListChosenFunctions(
    std::string_view source, const std::vector<std::string>& only_functions,
    int only_line);

}  // namespace qvb

#endif  // QVB_PIPELINE_PICTURE_CONVERSION_H_
