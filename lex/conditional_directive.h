// What a preprocessor directive does to conditional compilation.
#ifndef QVB_PIPELINE_CONDITIONAL_DIRECTIVE_H_
#define QVB_PIPELINE_CONDITIONAL_DIRECTIVE_H_

#include <string_view>
#include <vector>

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

// What the body collector met of conditionals while it read a body, for
// the scanner to keep its own record of the conditionals straight.
struct ConditionalsInBody {
  // kElse and kEndif of conditionals opened before the body, in order.
  std::vector<Conditional> outer;
  // Conditionals opened inside the body and still open after it.
  int left_open = 0;
};

// Classifies `directive`, the text of a directive from its `#` (as the
// lexer hands it out: comments and continuation lines included).
ConditionalDirective ClassifyDirective(std::string_view directive);

}  // namespace qvb

#endif  // QVB_PIPELINE_CONDITIONAL_DIRECTIVE_H_
