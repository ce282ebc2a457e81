// The text diagrams of a source's functions one by one, as a program (the
// web service) hands them on rather than as a diagram file: each its own
// UTF-8 text with LF row ends.
#ifndef QVB_PIPELINE_FUNCTION_TEXTS_H_
#define QVB_PIPELINE_FUNCTION_TEXTS_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lex/macro_table.h"
#include "pipeline/engine_body_converter.h"
#include "pipeline/picture_conversion.h"

namespace qvb {

struct FunctionText {
  ChosenFunction function;
  // The diagram as `vons convert` writes it in UTF-8 (the frame in the
  // box-drawing characters, text columns padded alike), each row ended by
  // LF instead of CR LF; empty when the body never closes.
  std::string diagram;
};

using FunctionTextVisitor = std::function<void(FunctionText text)>;

// Draws every function of `source` (read as UTF-8) that `only_functions`
// (IsChosen) and `only_line` (IsChosenLine) choose, in source order, each
// by the engine at `width` columns (30 to 1000), and hands each to `each`
// before the next is drawn. `each` may throw to end the walk. Past
// `deadline` the remaining bodies are drawn without structure (see
// EngineBodyConverter). With `active_only`, bodies hold only what those
// macros show to be compiled (WalkSource). Throws what the engine throws
// (std::bad_alloc).
void DrawEachFunctionText(std::string_view source, int width,
                          const std::vector<std::string>& only_functions,
                          int only_line, const FunctionTextVisitor& each,
                          DrawDeadline deadline = DrawDeadline::max(),
                          const MacroTable* active_only = nullptr);

}  // namespace qvb

#endif  // QVB_PIPELINE_FUNCTION_TEXTS_H_
