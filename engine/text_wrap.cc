#include "engine/text_wrap.h"

#include <algorithm>

#include "engine/tokenizer.h"

namespace qvb {
namespace {

bool IsContinuation(char16_t c) { return c >= 0x80 && c <= 0xBF; }

// Length of the UTF-8 sequence a lead unit announces, 0 if it is none.
int Utf8Length(char16_t c) {
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

// The last character boundary at or before `limit`, walking from `pos`
// (a boundary), or `limit` itself when the first character does not fit.
// Units 128-255 form a character with the units after them when they
// decode as UTF-8; otherwise two of them make one (GB2312). A surrogate pair
// is one character too.
uint32_t LastBoundary(std::u16string_view s, uint32_t pos, uint32_t limit) {
  uint32_t i = pos;
  uint32_t last = pos;
  while (i < limit) {
    last = i;
    char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      i += 2;  // a surrogate pair stays whole
      continue;
    }
    if (c < 0x80 || c > 0xFF) {
      i += 1;
      continue;
    }
    int n = Utf8Length(c);
    bool utf8 = n > 0 && i + n <= s.size();
    for (int k = 1; utf8 && k < n; ++k) utf8 = IsContinuation(s[i + k]);
    if (utf8) {
      i += n;
    } else if (i + 1 < s.size() && s[i + 1] >= 0x80 && s[i + 1] <= 0xFF) {
      i += 2;
    } else {
      i += 1;
    }
  }
  if (i == limit) last = limit;
  return last > pos ? last : limit;
}

template <typename Emit>
int Wrap(std::u16string_view s, Span span, int width, Emit emit) {
  if (width < 1) width = 1;
  uint32_t w = static_cast<uint32_t>(width);
  uint32_t pos = span.begin;
  int lines = 0;
  for (;;) {
    while (pos < span.end && IsBlank(s[pos])) ++pos;
    if (pos >= span.end) break;
    uint32_t end = span.end;
    while (IsBlank(s[end - 1])) --end;
    if (end - pos <= w) {
      emit(Span{pos, end});
      ++lines;
      break;
    }
    uint32_t limit = pos + w;  // first unit that does not fit
    uint32_t cut = limit;
    while (cut > pos && !IsBlank(s[cut])) --cut;
    uint32_t next;
    if (cut > pos) {
      next = cut;
      while (cut > pos && IsBlank(s[cut - 1])) --cut;
    } else {
      cut = LastBoundary(s, pos, limit);
      next = cut;
    }
    emit(Span{pos, cut});
    ++lines;
    pos = next;
  }
  return lines;
}

}  // namespace

void WrapText(std::u16string_view body, Span span, int width,
              std::vector<Span>* lines) {
  lines->clear();
  Wrap(body, span, width, [&](Span l) { lines->push_back(l); });
}

int CountLines(std::u16string_view body, Span span, int width) {
  return std::max(1, Wrap(body, span, width, [](Span) {}));
}

int LongestWord(std::u16string_view body, Span span) {
  int best = 0;
  int run = 0;
  for (uint32_t i = span.begin; i < span.end; ++i) {
    run = IsBlank(body[i]) ? 0 : run + 1;
    best = std::max(best, run);
  }
  return best;
}

}  // namespace qvb
