#include "picture/tex_text.h"

#include <cstdio>

#include "platform/utf8.h"

namespace qvb {
namespace {

// What TexEscape sets as a blank: blanks, C0 and C1 controls, DEL.
bool SetAsBlank(char32_t cp) {
  return cp <= 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
}

// Runs `emit(code point, well formed)` for each character of `utf8` that
// is not folded away, with each run of blanks one ' ' and none at either
// end.
template <typename Emit>
void ForEachShown(std::string_view utf8, Emit emit) {
  bool pending_blank = false;
  bool any = false;
  for (size_t i = 0; i < utf8.size();) {
    const Utf8Char c = DecodeUtf8At(utf8, i);
    i += c.length;
    if (c.well_formed && SetAsBlank(c.code_point)) {
      pending_blank = any;
      continue;
    }
    if (pending_blank) emit(U' ', true);
    pending_blank = false;
    any = true;
    emit(c.code_point, c.well_formed);
  }
}

int CodePointColumns(char32_t cp) {
  if (cp <= 0xFFFF) return 8;  // [U+XXXX]
  return cp <= 0xFFFFF ? 9 : 10;
}

// A line may end after one of these unless an operator follows, so that
// `->`, `::` and `&&` stay whole.
bool IsOperator(char c) {
  return std::string_view("+-*/%=&|<>!?:^~.").find(c) != std::string_view::npos;
}
bool EndsPiece(char c) {
  return std::string_view(",;()[]{}").find(c) != std::string_view::npos ||
         IsOperator(c);
}

size_t CharLength(std::string_view s, size_t i) {
  return (static_cast<unsigned char>(s[i]) & 0xC0) == 0xC0 ? 2 : 1;
}

}  // namespace

std::string TexDisplayText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  ForEachShown(utf8, [&](char32_t cp, bool well_formed) {
    if (!well_formed) {
      out += '?';
    } else if (cp <= 0xFF) {
      AppendUtf8(cp, out);
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "[U+%04X]", static_cast<unsigned>(cp));
      out += buf;
    }
  });
  return out;
}

int64_t TexDisplayColumns(std::string_view utf8) {
  int64_t columns = 0;
  ForEachShown(utf8, [&](char32_t cp, bool well_formed) {
    columns += well_formed && cp > 0xFF ? CodePointColumns(cp) : 1;
  });
  return columns;
}

int TexLineColumns(std::string_view display, TexLine line) {
  int columns = 0;
  for (uint32_t i = line.begin; i < line.end && i < display.size(); ++i) {
    if ((static_cast<unsigned char>(display[i]) & 0xC0) != 0x80) ++columns;
  }
  return columns;
}

bool WrapTexLines(std::string_view display,
                  const std::function<int(int)>& capacity, int max_lines,
                  std::vector<TexLine>* lines) {
  lines->clear();
  const size_t n = display.size();
  size_t pos = 0;
  while (pos < n && display[pos] == ' ') ++pos;
  while (pos < n) {
    const int index = static_cast<int>(lines->size());
    const int cap = index < max_lines ? capacity(index) : 0;
    if (cap < 1) return false;
    // The best places to end this line: after the last blank-free stretch
    // before a blank, and after the last piece of punctuation.
    size_t blank = 0, piece = 0, joint = 0;
    int blank_cols = 0, piece_cols = 0, joint_cols = 0;
    size_t q = pos;
    int cols = 0;
    while (q < n && cols < cap) {
      if (display[q] == ' ') {
        blank = q;
        blank_cols = cols;
      }
      const size_t len = CharLength(display, q);
      const char c = display[q];
      q += len;
      ++cols;
      if (EndsPiece(c) && q < n && display[q] != ' ' &&
          !(IsOperator(c) && IsOperator(display[q]))) {
        piece = q;
        piece_cols = cols;
      }
      // Inside a word: after `_`, or before a capital that follows a
      // small letter.
      if (q < n && (c == '_' || (c >= 'a' && c <= 'z' && display[q] >= 'A' &&
                                 display[q] <= 'Z'))) {
        joint = q;
        joint_cols = cols;
      }
    }
    size_t end = q, next = q;
    if (q < n && display[q] == ' ') {
      next = q + 1;
    } else if (q < n) {
      const int third = (cap + 2) / 3;
      if (blank_cols > 0 && (blank_cols >= third || piece_cols < third)) {
        end = blank;
        next = blank + 1;
      } else if (piece_cols > 0) {
        end = next = piece;
      } else if (joint_cols >= third) {
        end = next = joint;
      }
    }
    lines->push_back({static_cast<uint32_t>(pos), static_cast<uint32_t>(end)});
    pos = next;
    while (pos < n && display[pos] == ' ') ++pos;
  }
  return true;
}

std::vector<TexLine> WrapTexLines(std::string_view display, int width) {
  std::vector<TexLine> lines;
  const int w = width < 1 ? 1 : width;
  WrapTexLines(
      display, [w](int) { return w; }, 1 << 30, &lines);
  return lines;
}

}  // namespace qvb
