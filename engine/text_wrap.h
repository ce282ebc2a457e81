// Wraps one piece of body text into lines of a cell's width: at blanks when
// it can (unless that leaves most of a line empty where punctuation further
// on would not), else after punctuation (`,` `(` `->` `.` `::`, an
// operator) or between two multi-byte characters, and inside a word only
// when the word alone is wider than the cell, after `_` or before a capital
// where it can; never inside a multi-byte character.
#ifndef QVB_ENGINE_TEXT_WRAP_H_
#define QVB_ENGINE_TEXT_WRAP_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/statement.h"

namespace qvb {

class TextWrapper {
 public:
  // Looks at the units 128-255 of `body` once: when they all form
  // well-formed UTF-8 each sequence is one character, otherwise a lead
  // unit (129-254) and the unit after it (64-254 but 127) are one, as in
  // GBK. A surrogate pair is one character too. `body` must outlive this.
  explicit TextWrapper(std::u16string_view body);

  // Expects `span` inside the body and width >= 1. Replaces `lines` with the
  // lines as spans of the body, without blanks at either end; every
  // non-blank unit of `span` lies in exactly one line, in order. A span of
  // blanks only gives no line.
  void Wrap(Span span, int width, std::vector<Span>* lines) const;

  // The number of lines Wrap would give, at least 1.
  int CountLines(Span span, int width) const;

  // The width of the widest line of `span` in a cell wide enough for
  // all of it: its length, unless directive lines give it lines of their
  // own.
  int NaturalWidth(Span span) const;

  // The width below which Wrap has to cut `span` inside a word: the longest
  // run of units without a place to break.
  int LongestPiece(Span span) const;

  std::u16string_view body() const { return s_; }
  bool utf8() const { return utf8_; }

 private:
  template <typename Emit>
  int Run(Span span, int width, Emit emit) const;
  // The units of the character at i (a character boundary).
  uint32_t CharLength(uint32_t i) const;
  // The end of a line from pos that a directive line forces (one that
  // starts after pos, or ends with its LF, before `limit`); the body's size
  // when none does. A directive in a cell keeps a line of its own.
  uint32_t DirectiveBreak(uint32_t pos, uint32_t limit) const;
  // Whether the `#` at i starts a directive line.
  bool DirectiveAt(uint32_t i) const;
  // Whether a line may end before unit p, p - 1 and p both non-blank and
  // p a character boundary.
  bool BreakBefore(uint32_t p, uint32_t line_start) const;

  std::u16string_view s_;
  bool utf8_;
};

}  // namespace qvb

#endif  // QVB_ENGINE_TEXT_WRAP_H_
