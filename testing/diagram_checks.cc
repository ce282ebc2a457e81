/*
 * Validates a drawn diagram, held as a grid of 16-bit units, against the body it was drawn from
 * and the trace of placed texts, and renders it for reading. CheckDiagram takes the width from the
 * first unit 191 and marks every cell a placement covers. It then checks lines only on the
 * unmarked cells, and last walks the body to see that only structure was left out. Each step
 * returns at the first fault, so later steps may rely on earlier ones having held.
 * CheckCharactersWhole looks only at the joins between consecutive source placements, and
 * ToUtf8Rows uses the same width rule and text mask to print rows.
 */
#include "testing/diagram_checks.h"

#include <cstdint>

namespace qvb {
namespace {

// One bit per direction, so a box code's arms combine with OR and a neighbour test is a single AND
// against the opposite bit.
constexpr uint8_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8;

// Returns the directions the given box code joins, or 0 for any unit that is not one of the eleven
// codes; callers read 0 as either a blank or a stray unit. For example, 197 joins all four
// directions, so it returns 15.
uint8_t ArmsOf(char16_t c) {
  switch (c) {
    case 179:
      return kUp | kDown;
    case 180:
      return kUp | kDown | kLeft;
    case 191:
      return kDown | kLeft;
    case 192:
      return kUp | kRight;
    case 193:
      return kUp | kLeft | kRight;
    case 194:
      return kDown | kLeft | kRight;
    case 195:
      return kUp | kDown | kRight;
    case 196:
      return kLeft | kRight;
    case 197:
      return kUp | kDown | kLeft | kRight;
    case 217:
      return kUp | kLeft;
    case 218:
      return kDown | kRight;
    default:
      return 0;
  }
}

// Suffix for fault messages, zero-based: At(0, 3) gives " at row 0 column 3".
std::string At(size_t row, size_t col) {
  return " at row " + std::to_string(row) + " column " + std::to_string(col);
}

// ASCII letters, digits and underscore only; used to group a run of left-out body units into a
// word so it can be compared with if, else and break.
bool IsIdent(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
         (c >= u'0' && c <= u'9') || c == u'_';
}

}  // namespace

std::string CheckDiagram(std::u16string_view body, std::u16string_view d,
                         const std::vector<PlacedText>& trace) {
  // The first 191 ends the top row, so its index plus one is the row width. A top row of 218 196
  // 196 191 puts it at index 3, which gives w = 4.
  size_t first = d.find(char16_t{191});
  if (first == std::u16string_view::npos) return "no unit 191";
  const size_t w = first + 1;
  // With w = 4, a diagram of 12 units gives h = 3; one of 13 units fails here, before any cell is
  // indexed as r * w + c.
  if (d.size() % w != 0) return "rows of unequal width";
  const size_t h = d.size() / w;
  if (h < 3 || w < 3) return "fewer than three rows or columns";
  if (d[0] != 218) return "top row does not start with 218";
  // Only the inner cells are tested here: the first was checked for 218 above, and the last is the
  // 191 that fixed w.
  for (size_t c = 1; c + 1 < w; ++c) {
    if (d[c] != 196) return "top row not pure frame" + At(0, c);
  }

  // Text placements: exact units, inside the grid, not overlapping.
  std::vector<bool> text(d.size(), false);
  // Marks every cell a placement covers, so the line pass below skips those cells and a box line
  // cannot run through text.
  for (const PlacedText& p : trace) {
    // A labelled placement shows its label; an unlabelled one shows body units [begin, end), so
    // its length is end - begin.
    size_t len = p.label.empty() ? p.end - p.begin : p.label.size();
    // Bounding col + len by w keeps each text inside one row, so it never wraps into the next.
    if (p.row < 0 || p.col < 0 || static_cast<size_t>(p.row) >= h ||
        p.col + len > w) {
      return "text placed outside the grid" + At(p.row, p.col);
    }
    for (size_t i = 0; i < len; ++i) {
      size_t cell = p.row * w + p.col + i;
      char16_t want = p.label.empty() ? body[p.begin + i] : p.label[i];
      // Blanks and control units of the body are expected as spaces, which is how a tab or line
      // break inside a placed run appears.
      if (want <= 0x20) want = u' ';
      if (d[cell] != want)
        return "text not shown as placed" + At(p.row, p.col + i);
      // Checked after the content match, so two placements showing the same unit at one cell still
      // count as an overlap.
      if (text[cell]) return "texts overlap" + At(p.row, p.col + i);
      text[cell] = true;
    }
  }

  // Lines: every arm meets an arm pointing back; nothing else outside text.
  for (size_t r = 0; r < h; ++r) {
    for (size_t c = 0; c < w; ++c) {
      size_t cell = r * w + c;
      // Text cells are skipped here and read as armless by arm_at, so a box unit inside placed
      // text neither needs nor offers connections.
      if (text[cell]) continue;
      char16_t u = d[cell];
      uint8_t arms = ArmsOf(u);
      if (arms == 0) {
        if (u != u' ') return "stray unit outside any text" + At(r, c);
        continue;
      }
      auto arm_at = [&](size_t rr, size_t cc) -> uint8_t {
        size_t k = rr * w + cc;
        return text[k] ? 0 : ArmsOf(d[k]);
      };
      // Each arm needs the opposite arm in its neighbour. An arm on the grid edge always fails,
      // which is what keeps the frame closed.
      if ((arms & kUp) && (r == 0 || !(arm_at(r - 1, c) & kDown))) {
        return "arm up meets nothing" + At(r, c);
      }
      if ((arms & kDown) && (r + 1 == h || !(arm_at(r + 1, c) & kUp))) {
        return "arm down meets nothing" + At(r, c);
      }
      if ((arms & kLeft) && (c == 0 || !(arm_at(r, c - 1) & kRight))) {
        return "arm left meets nothing" + At(r, c);
      }
      if ((arms & kRight) && (c + 1 == w || !(arm_at(r, c + 1) & kLeft))) {
        return "arm right meets nothing" + At(r, c);
      }
      // A neighbour pointing here must find an arm pointing back.
      if (r > 0 && (arm_at(r - 1, c) & kDown) && !(arms & kUp)) {
        return "line from above ends" + At(r, c);
      }
      if (c > 0 && (arm_at(r, c - 1) & kRight) && !(arms & kLeft)) {
        return "line from the left ends" + At(r, c);
      }
    }
  }
  // The top row was checked by value alone; this rules out a placement there even when its units
  // equal the frame's.
  for (size_t c = 0; c < w; ++c) {
    if (text[c]) return "text in the top row";
  }
  // The bottom corners must be 192 and 217.
  if (d[(h - 1) * w] != 192 || d[h * w - 1] != 217) return "frame not closed";

  // The body's text: in order, each unit once, only structure left out.
  std::vector<bool> shown(body.size(), false);
  // Labelled placements are skipped, so only source runs must move forward. Each must begin at or
  // after the previous run's end: gaps are allowed, going back is not.
  uint32_t last_end = 0;
  for (const PlacedText& p : trace) {
    if (!p.label.empty()) continue;
    if (p.begin < last_end) {
      return "body text out of order at unit " + std::to_string(p.begin);
    }
    last_end = p.end;
    // Marks the units each run shows; every unmarked unit is one the walk below must account for.
    for (uint32_t i = p.begin; i < p.end; ++i) shown[i] = true;
  }
  for (size_t i = 0; i < body.size();) {
    // Shown units and blanks, meaning any unit up to 0x20, need no accounting.
    if (shown[i] || body[i] <= 0x20) {
      ++i;
      continue;
    }
    if (IsIdent(body[i])) {
      // The word stops at a shown unit as well as at a non-identifier, so a word cut by a
      // placement is judged only by its unshown part. For example, an omitted else passes but an
      // omitted x fails.
      size_t j = i;
      while (j < body.size() && !shown[j] && IsIdent(body[j])) ++j;
      std::u16string_view word = body.substr(i, j - i);
      if (word != u"if" && word != u"else" && word != u"break") {
        return "body unit " + std::to_string(i) + " missing from the diagram";
      }
      i = j;
      continue;
    }
    // The digraphs of braces go as the braces they stand for do.
    const std::u16string_view pair = body.substr(i, 2);
    // A digraph passes only when its second unit is also unshown. Because substr clips at the end,
    // a lone final '<' never matches.
    if ((pair == u"<%" || pair == u"%>") && !shown[i + 1]) {
      i += 2;
      continue;
    }
    // Any other left-out unit must be one of the five single structure units; an omitted '+', for
    // example, is reported with its index.
    if (std::u16string_view(u"{}();").find(body[i]) ==
        std::u16string_view::npos) {
      return "body unit " + std::to_string(i) + " missing from the diagram";
    }
    ++i;
  }
  return "";
}

std::string CheckCharactersWhole(std::u16string_view body,
                                 const std::vector<PlacedText>& trace) {
  // Units 128-255 carry bytes beyond ASCII, and only a join between two of them can split a
  // character.
  auto high = [](char16_t c) { return c >= 0x80 && c <= 0xFF; };
  // Well-formed UTF-8 (checked loosely: lead, then its continuations).
  bool utf8 = true;
  for (size_t i = 0; i < body.size() && utf8;) {
    char16_t c = body[i];
    // Number of continuations from the lead unit: 0 for ASCII or units above 0xFF; 3, 2 or 1 for
    // leads from 0xF0, 0xE0 or 0xC2; and 9 marks a unit in 0x80-0xC1, which cannot lead.
    size_t n = c < 0x80 || c > 0xFF ? 0
               : c >= 0xF0          ? 3
               : c >= 0xE0          ? 2
               : c >= 0xC2          ? 1
                                    : 9;
    if (n == 9) utf8 = false;
    for (size_t k = 1; k <= n && utf8; ++k) {
      // Each continuation must exist and lie in 0x80-0xBF. For example, 0xE4 followed by two such
      // units passes and moves i on by 3.
      utf8 = i + k < body.size() && body[i + k] >= 0x80 && body[i + k] <= 0xBF;
    }
    i += n + 1;
  }
  const PlacedText* prev = nullptr;
  for (const PlacedText& p : trace) {
    if (!p.label.empty()) continue;
    // The only candidates are breaks where one source run ends exactly where the next begins, with
    // high units on both sides.
    if (prev != nullptr && prev->end == p.begin && p.begin > 0 &&
        high(body[p.begin - 1]) && high(body[p.begin])) {
      bool split;
      if (utf8) {
        // In UTF-8, a unit up to 0xBF at the start of a run is a continuation, so the break fell
        // inside a sequence.
        split = body[p.begin] <= 0xBF;
      } else {
        size_t run = 0;
        // Counts the high units before the break, back to the start of their run. Pairing from
        // that start, an odd count means the break falls between the two bytes of a character; for
        // example, three units leave one byte unpaired.
        for (size_t i = p.begin; i > 0 && high(body[i - 1]); --i) ++run;
        split = run % 2 == 1;
      }
      if (split) {
        return "character split at unit " + std::to_string(p.begin);
      }
    }
    // Only source runs update prev, so a labelled placement between two runs does not hide their
    // join.
    prev = &p;
  }
  return "";
}

std::string ToUtf8Rows(std::u16string_view d,
                       const std::vector<PlacedText>& trace) {
  // Indexed together with kBoxCodes: the glyph at k is printed for the code at k.
  static const char* kGlyphs[] = {"│", "┤", "┐", "└", "┴", "┬",
                                  "├", "─", "┼", "┘", "┌"};
  size_t first = d.find(char16_t{191});
  // Same width rule as CheckDiagram; without a 191 the whole diagram is one row.
  size_t w = first == std::u16string_view::npos ? d.size() : first + 1;
  std::vector<bool> text(d.size(), false);
  for (const PlacedText& p : trace) {
    size_t len = p.label.empty() ? p.end - p.begin : p.label.size();
    // Bounded by the diagram size, so a trace that never passed CheckDiagram cannot mark cells
    // past the end.
    for (size_t i = 0; i < len && p.row * w + p.col + i < d.size(); ++i) {
      text[p.row * w + p.col + i] = true;
    }
  }
  std::string out;
  for (size_t i = 0; i < d.size(); ++i) {
    char16_t c = d[i];
    bool box = false;
    // Cells under placed text skip the glyph lookup, so their units print as bytes even when they
    // equal a box code.
    for (size_t k = 0; k < 11 && !text[i]; ++k) {
      if (kBoxCodes[k] == c) {
        out += kGlyphs[k];
        box = true;
      }
    }
    // Keeps the low byte, so unit 0xD6 is written as the single byte 0xD6 and multibyte text is
    // rebuilt from its units.
    if (!box) out += static_cast<char>(c & 0xFF);
    // A newline after every w units ends each row.
    if (w > 0 && (i + 1) % w == 0) out += '\n';
  }
  return out;
}

}  // namespace qvb
