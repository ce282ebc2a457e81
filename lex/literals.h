// The literals of C and C++ as the scanner and the engine both read them:
// which words prefix a literal, and where a raw string ends.
#ifndef QVB_LEX_LITERALS_H_
#define QVB_LEX_LITERALS_H_

#include <cstddef>
#include <string_view>

namespace qvb {

enum class LiteralPrefix {
  kNone,   // no literal: the word and the quote are read apart
  kPlain,  // L, u, U, u8: a string or character literal
  kRaw,    // R, LR, uR, UR, u8R: a raw string (never before an apostrophe)
};

// What the whole word `word` (empty: none) makes of the quote `quote` (a
// `"` or an apostrophe) right after it.
template <typename Unit>
LiteralPrefix PrefixOf(std::basic_string_view<Unit> word, Unit quote);

// The end of the raw string whose opening quote stands at `quote`: after
// its `)delimiter"`, or the end of `text` when that never comes. npos when
// what follows the quote is no delimiter and `(` (more than 16 units, or
// a blank, a control unit, a `)`, `\` or `"` on the way): the literal is
// then an ordinary string. `Unit` is char or char16_t.
template <typename Unit>
size_t RawStringEnd(std::basic_string_view<Unit> text, size_t quote);

}  // namespace qvb

#endif  // QVB_LEX_LITERALS_H_
