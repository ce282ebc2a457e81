// What a preprocessor directive does to conditional compilation, the one
// reading of it that the scanner, the body collector and the engine share.
#ifndef QVB_LEX_CONDITIONAL_DIRECTIVE_H_
#define QVB_LEX_CONDITIONAL_DIRECTIVE_H_

#include <string_view>

namespace qvb {

enum class Conditional {
  kNone,   // not a conditional: #define, #include, #pragma, ...
  kIf,     // #if, #ifdef, #ifndef: a conditional opens with its first branch
  kElse,   // #elif, #elifdef, #elifndef, #else: the next branch begins
  kEndif,  // #endif: the conditional closes
};

struct ConditionalDirective {
  Conditional kind = Conditional::kNone;
  // `#if 0` or `#elif 0`: a branch no compiler ever takes.
  bool never_taken = false;
};

// Classifies `directive`, the text of a directive from its `#` or `%:` up
// to its line end, comments and continuation lines included. Blanks (every
// unit up to 0x20 but the line ends), comments and escaped line ends may
// stand between the `#` and the name and around the `0` of `#if 0`; the
// name ends at the first unit that IsWordUnit does not take, so `#if$x`
// and `#ifé` are no conditionals. `Unit` is char (source bytes) or
// char16_t (a widened body).
template <typename Unit>
ConditionalDirective ClassifyDirective(std::basic_string_view<Unit> directive);

}  // namespace qvb

#endif  // QVB_LEX_CONDITIONAL_DIRECTIVE_H_
