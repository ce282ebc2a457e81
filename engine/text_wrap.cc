#include "engine/text_wrap.h"

#include <algorithm>
#include <cstring>

#include "engine/tokenizer.h"
#include "platform/utf8.h"

namespace qvb {
namespace {

// The length of the well-formed UTF-8 sequence at i, 0 if there is none.
uint32_t Utf8Sequence(std::u16string_view s, size_t i) {
  const Utf8Char c = DecodeUtf8At(s, i);
  return c.well_formed ? static_cast<uint32_t>(c.length) : 0;
}

bool HighUnitsAreUtf8(std::u16string_view s) {
  // Most bodies are ASCII only: one pass over four units at a time finds
  // out, and only other bodies are read character by character.
  uint64_t any = 0;
  size_t i = 0;
  for (; i + 4 <= s.size(); i += 4) {
    uint64_t four;
    std::memcpy(&four, s.data() + i, sizeof four);
    any |= four;
  }
  for (; i < s.size(); ++i) any |= s[i];
  if ((any & 0xFF80FF80FF80FF80u) == 0) return true;
  for (size_t i = 0; i < s.size();) {
    char16_t c = s[i];
    if (c < 0x80 || c > 0xFF) {
      ++i;
      continue;
    }
    uint32_t n = Utf8Sequence(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// ASCII units after which a line may end (when what follows allows):
// `,` `(` `[` `{` `;` `.` and the operators. `%` is left out because in
// format strings it starts a conversion that should stay whole.
struct BreakTable {
  bool after[128] = {};
  bool op[128] = {};
  constexpr BreakTable() {
    for (char c : {'+', '-', '*', '/', '=', '<', '>', '!', '&', '|', '^', '~',
                   '?', ':'}) {
      op[static_cast<int>(c)] = after[static_cast<int>(c)] = true;
    }
    for (char c : {',', '(', '[', '{', ';', '.'}) {
      after[static_cast<int>(c)] = true;
    }
  }
};
constexpr BreakTable kBreak;

bool IsOperator(char16_t c) { return c < 128 && kBreak.op[c]; }

bool IsWordUnit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
         (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
}

bool IsLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

}  // namespace

TextWrapper::TextWrapper(std::u16string_view body)
    : s_(body), utf8_(HighUnitsAreUtf8(body)) {}

uint32_t TextWrapper::CharLength(uint32_t i) const {
  char16_t c = s_[i];
  if (c < 0x80) return 1;
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s_.size() && s_[i + 1] >= 0xDC00 &&
      s_[i + 1] <= 0xDFFF) {
    return 2;
  }
  if (c > 0xFF) return 1;
  if (utf8_) return std::max<uint32_t>(1, Utf8Sequence(s_, i));
  if (c >= 0x81 && c <= 0xFE && i + 1 < s_.size()) {
    char16_t t = s_[i + 1];
    if (t >= 0x40 && t <= 0xFE && t != 0x7F) return 2;
  }
  return 1;
}

bool TextWrapper::BreakBefore(uint32_t p, uint32_t line_start) const {
  char16_t a = s_[p - 1];
  if (a >= 0x80) return s_[p] >= 0x80;  // between two characters of text
  if (!kBreak.after[a]) return false;
  // In GBK text an ASCII unit after a lead unit may be its second half.
  if (!utf8_ && a >= 0x40 && p >= line_start + 2 && s_[p - 2] >= 0x81 &&
      s_[p - 2] <= 0xFE) {
    return false;
  }
  char16_t b = s_[p];
  switch (b) {  // these belong to what stands before them
    case u')':
    case u']':
    case u'}':
    case u',':
    case u';':
    case u'.':
      return false;
    default:
      break;
  }
  if (a == u'.') return IsLetter(b);  // a member, not a number or `...`
  return !IsOperator(a) || !IsOperator(b);
}

uint32_t TextWrapper::DirectiveBreak(uint32_t pos, uint32_t limit) const {
  for (uint32_t i = pos; i < limit; ++i) {
    if (s_[i] == u'\n') {
      uint32_t cut = i;
      while (cut > pos && IsBlank(s_[cut - 1])) --cut;
      if (cut > pos) return cut;
    } else if (s_[i] == u'#' && i > pos && IsBlank(s_[i - 1]) &&
               DirectiveAt(i)) {
      uint32_t cut = i;
      while (cut > pos && IsBlank(s_[cut - 1])) --cut;
      return cut;
    }
  }
  return static_cast<uint32_t>(s_.size());
}

bool TextWrapper::DirectiveAt(uint32_t i) const {
  // A `#` starts a directive line when an LF ends it: the body keeps an LF
  // after every directive, and nowhere else but after a literal its line
  // end cut short.
  for (uint32_t j = i + 1; j < s_.size(); ++j) {
    if (s_[j] == u'\n') return true;
    if (s_[j] == u'"' || s_[j] == u'\'' || s_[j] == u'#') return false;
  }
  return false;
}

template <typename Emit>
int TextWrapper::Run(Span span, int width, Emit emit) const {
  const uint32_t w = static_cast<uint32_t>(std::max(1, width));
  uint32_t end = span.end;
  while (end > span.begin && IsBlank(s_[end - 1])) --end;
  uint32_t pos = span.begin;
  int lines = 0;
  for (;;) {
    while (pos < end && IsBlank(s_[pos])) ++pos;
    if (pos >= end) break;
    const uint32_t own = DirectiveBreak(pos, std::min(end, pos + w + 1));
    if (own < end) {  // a directive line starts or ends within reach
      emit(Span{pos, own});
      ++lines;
      pos = own;
      continue;
    }
    if (end - pos <= w) {
      emit(Span{pos, end});
      ++lines;
      break;
    }
    // Walk the characters that fit, noting the last blank, the last place
    // after punctuation, the last joint inside a word (after `_`, or before
    // the capital of camelCase) and the last character boundary.
    const uint32_t limit = pos + w;  // the first unit that does not fit
    uint32_t blank = pos, after_punct = pos, joint = pos, fit = pos;
    for (uint32_t i = pos; i < limit;) {
      uint32_t next = i + (s_[i] < 0x80 ? 1 : CharLength(i));
      if (next > limit || next > end) break;
      fit = next;
      i = next;
      char16_t c = s_[i];
      char16_t before = s_[i - 1];
      if (IsBlank(c)) {
        blank = i;
      } else if ((before >= 0x80 || kBreak.after[before]) &&
                 BreakBefore(i, pos)) {
        after_punct = i;
      } else if (before == u'_' ||
                 (c >= u'A' && c <= u'Z' && before >= u'a' && before <= u'z')) {
        joint = i;
      }
    }
    // A blank that leaves most of the line empty gives way to a place
    // after punctuation further on.
    if (blank <= pos + w / 2 && after_punct > blank) blank = pos;
    uint32_t cut, next;
    if (blank > pos) {
      next = blank;
      cut = blank;
      while (IsBlank(s_[cut - 1])) --cut;
    } else if (after_punct > pos) {
      cut = next = after_punct;
    } else if (joint > pos + w / 2 && IsWordUnit(s_[fit - 1]) &&
               IsWordUnit(s_[fit])) {  // a word longer than the cell
      cut = next = joint;
    } else if (fit > pos) {
      cut = next = fit;
    } else {  // a character wider than the cell is cut rather than lost
      cut = next = limit;
    }
    emit(Span{pos, cut});
    ++lines;
    pos = next;
  }
  return lines;
}

void TextWrapper::Wrap(Span span, int width, std::vector<Span>* lines) const {
  lines->clear();
  Run(span, width, [&](Span l) { lines->push_back(l); });
}

int TextWrapper::CountLines(Span span, int width) const {
  return std::max(1, Run(span, width, [](Span) {}));
}

int TextWrapper::NaturalWidth(Span span) const {
  uint32_t widest = 0;
  Run(span, 1 << 30,
      [&](Span l) { widest = std::max(widest, l.end - l.begin); });
  return static_cast<int>(widest);
}

int TextWrapper::LongestPiece(Span span) const {
  uint32_t best = 0;
  uint32_t start = span.begin;  // of the current piece
  for (uint32_t i = span.begin; i < span.end;) {
    char16_t c = s_[i];
    if (IsBlank(c)) {
      best = std::max(best, i - start);
      start = ++i;
      continue;
    }
    i += c < 0x80 ? 1 : CharLength(i);
    if (i < span.end && (c >= 0x80 || kBreak.after[c]) && !IsBlank(s_[i]) &&
        BreakBefore(i, start)) {
      best = std::max(best, i - start);
      start = i;
    }
  }
  best = std::max(best, span.end - start);
  return static_cast<int>(best);
}

}  // namespace qvb
