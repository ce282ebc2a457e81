/*
 * Measures one drawn diagram against the body it came from and merges such measures over a run.
 * Measure reads the width from the diagram's first row, then walks the placement trace for
 * adjoining texts whose boundary falls inside an identifier or a multi-byte character. Add folds
 * the results together, and Summary reports shares and means over all of them.
 */
#include "diagram_stats.h"

#include <algorithm>
#include <cstdio>

namespace qvb {
namespace {

bool IsHigh(char16_t c) { return c >= 0x80 && c <= 0xFF; }

bool IsWordUnit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
         (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' || IsHigh(c);
}

// Whether the units 128-255 of `s` all belong to well-formed UTF-8
// sequences (checked here on its own, not with the engine's code).
bool HighUnitsAreUtf8(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    char16_t c = s[i];
    if (!IsHigh(c)) {
      ++i;
      continue;
    }
    // Leads C2-DF, E0-EF and F0-F4 take 1, 2 or 3 continuation units in 80-BF. After E0, ED, F0
    // and F4 the first continuation's range is narrowed, which rejects overlong forms, surrogates
    // and values past U+10FFFF. Any other high unit fails the whole string, as does a sequence cut
    // short by the end.
    int n;
    char16_t lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    for (int k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      char16_t t = s[i + k];
      if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

}  // namespace

void DiagramStats::Add(const DiagramStats& o) {
  diagrams += o.diagrams;
  over_budget += o.over_budget;
  // widest is a maximum and every other field a sum.
  widest = std::max(widest, o.widest);
  identifier_cuts += o.identifier_cuts;
  character_cuts += o.character_cuts;
  diagrams_with_cuts += o.diagrams_with_cuts;
  width_sum += o.width_sum;
  row_sum += o.row_sum;
}

std::string DiagramStats::Summary() const {
  char line[512];
  // With no diagrams the divisor is 1, so the share prints 0.00% rather than dividing by zero.
  double n = diagrams > 0 ? static_cast<double>(diagrams) : 1.0;
  std::snprintf(
      line, sizeof line,
      "%lld diagrams; within 100 columns %.2f%% (%lld wider, "
      "widest %lld); identifiers cut in two %lld (in %lld "
      "diagrams); multi-byte characters cut %lld; mean width %.1f, "
      "mean rows %.1f",
      static_cast<long long>(diagrams),
      100.0 * static_cast<double>(diagrams - over_budget) / n,
      static_cast<long long>(over_budget), static_cast<long long>(widest),
      static_cast<long long>(identifier_cuts),
      static_cast<long long>(diagrams_with_cuts),
      static_cast<long long>(character_cuts), width_sum / n, row_sum / n);
  return line;
}

DiagramStats Measure(std::u16string_view body, std::u16string_view diagram,
                     const std::vector<PlacedText>& trace,
                     std::vector<std::string>* cuts) {
  DiagramStats st;
  st.diagrams = 1;
  size_t first = diagram.find(char16_t{191});
  // Width is one past the first unit 191, or zero when there is none; e.g. index 79 gives 80, and
  // 800 units then count as 10 rows.
  int64_t width = first == std::u16string_view::npos ? 0 : first + 1;
  st.widest = width;
  st.over_budget = width > 100;
  st.width_sum = width;
  st.row_sum = width > 0 ? static_cast<int64_t>(diagram.size()) / width : 0;
  bool utf8 = HighUnitsAreUtf8(body);
  const PlacedText* prev = nullptr;
  for (const PlacedText& p : trace) {
    // Labelled entries don't become prev, so the texts on either side of one still count as
    // adjoining.
    if (!p.label.empty()) continue;
    if (prev != nullptr && prev->end == p.begin && p.begin > 0 &&
        p.begin < body.size()) {
      char16_t a = body[p.begin - 1];
      char16_t b = body[p.begin];
      bool split_character = false;
      // With UTF-8 bodies, a cut before a continuation unit splits a character. Otherwise high
      // units are paired from the start of their run, so 3 high units before the cut leave a pair
      // split.
      if (IsHigh(a) && IsHigh(b)) {
        if (utf8) {
          split_character = b <= 0xBF;
        } else {
          size_t run = 0;
          for (size_t i = p.begin; i > 0 && IsHigh(body[i - 1]); --i) ++run;
          split_character = run % 2 == 1;
        }
        st.character_cuts += split_character;
      } else if (IsWordUnit(a) && IsWordUnit(b)) {
        ++st.identifier_cuts;
        // The word is grown to its word units on both sides, e.g. "connection|_timeout_ms" for a
        // cut at 10.
        if (cuts != nullptr) {
          size_t from = p.begin, to = p.begin;
          while (from > 0 && IsWordUnit(body[from - 1])) --from;
          while (to < body.size() && IsWordUnit(body[to])) ++to;
          std::string word;
          for (size_t i = from; i < to; ++i) {
            if (i == p.begin) word += '|';
            word += static_cast<char>(body[i]);
          }
          cuts->push_back(word);
        }
      }
    }
    prev = &p;
  }
  // This is a flag, not a count, so Add's sum gives the number of diagrams with any identifier
  // cut.
  st.diagrams_with_cuts = st.identifier_cuts > 0;
  return st;
}

}  // namespace qvb
