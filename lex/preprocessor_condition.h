// Whether the condition of an #if-like directive holds, read as the C and
// C++ preprocessor reads it, against the macros known at that point of the
// file (lex/macro_table.h).
#ifndef QVB_LEX_PREPROCESSOR_CONDITION_H_
#define QVB_LEX_PREPROCESSOR_CONDITION_H_

#include <string_view>

#include "lex/macro_table.h"

namespace qvb {

enum class ConditionValue {
  kFalse,
  kTrue,
  kUnknown,  // what the macros known cannot decide, or no condition at all
};

// The value of the condition of `directive`, the text of a directive from
// its `#` or `%:` up to its line end; comments and escaped line ends between
// its tokens are blanks. The value is the condition's own: whether an #elif
// branch is taken also depends on the branches before it, which is the
// caller's to follow.
//
// - #ifdef, #ifndef, #elifdef, #elifndef: whether `macros` defines the
//   name; tokens after it are ignored, as compilers do with a warning. The
//   names of the probes (__has_include and its kin), which compilers report
//   as defined, give kUnknown.
// - #if, #elif: the integer constant expression after macro replacement,
//   in intmax_t and uintmax_t arithmetic with C's unary + - ~ !, binary
//   * / % + - << >> < <= > >= == != & ^ | && || (also spelled and, or,
//   not, bitand, bitor, xor, compl, not_eq), ?: and parentheses, and with
//   C's conversions between signed and unsigned. Integer literals may be
//   decimal, octal, hexadecimal or binary, with digit separators and the
//   suffixes u, l, ll, z; character literals are plain ones whose value is
//   below 0x80. `defined X`, `defined(X)`, true and false are read as
//   compilers read them; an identifier that is not a macro is 0; an
//   object-like macro is replaced by its replacement, rescanned with the
//   macros being replaced left alone, as the preprocessor does.
// - Signed arithmetic wraps around as in two's complement (GCC and Clang do
//   so, with a warning).
// - kUnknown for what cannot be evaluated: a function-like macro (called or
//   not), an identifier followed by `(` that is not a macro (a probe such as
//   __has_include(<x.h>) or a macro from a header not read), a string or
//   floating literal, a division by zero, a shift by a negative count or by
//   the width or more, malformed text, and nesting, macro replacement or
//   length beyond fixed limits.
// - An operand that cannot be evaluated does not hide a result that does
//   not depend on it: `0 && X` and `X && 0` are kFalse, `1 || X` and
//   `X || 1` kTrue, and `1 ? 2 : X` is 2 where X's signedness cannot change
//   what follows. Malformed text anywhere still gives kUnknown.
// - Every other directive (#else, #endif, #define, ...) gives kUnknown.
ConditionValue EvaluateCondition(std::string_view directive,
                                 const MacroTable& macros);

}  // namespace qvb

#endif  // QVB_LEX_PREPROCESSOR_CONDITION_H_
