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

// Where a string or character literal ends, and whether its closing
// quote did end it.
struct LiteralSpan {
  size_t end;
  bool closed;
};

// The literal whose opening quote (a `"` or an apostrophe) stands at
// `quote`: it ends after its closing quote, or, cut short, before the
// first line end (LF, CR LF or a lone CR) that no backslash escapes, or at
// the end of `text`. A backslash escapes the unit after it, and a line end
// right after one continues the literal on the next line, as the
// preprocessor splices them. So a stray quote costs at most the rest of
// its line. `Unit` is char or char16_t.
template <typename Unit>
LiteralSpan QuotedLiteralEnd(std::basic_string_view<Unit> text, size_t quote);

// The number of units of the line end at `at` (2 for CR LF), 0 when none
// stands there.
template <typename Unit>
size_t LineEndLength(std::basic_string_view<Unit> text, size_t at);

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
