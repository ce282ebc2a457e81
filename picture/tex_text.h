// Body text as the typewriter cells of a LaTeX diagram set it: every
// character one column of the same advance, so that a line's width is its
// length and a cell's text can be wrapped here, where its height is known,
// rather than by TeX.
#ifndef QVB_PICTURE_TEX_TEXT_H_
#define QVB_PICTURE_TEX_TEXT_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qvb {

// `utf8` as TexEscape sets it, one character per column: each run of
// blanks and control characters one space and none at either end (TeX
// folds them anyway), a malformed unit `?`, a character past Latin-1 the
// ASCII `[U+XXXX]`. TexEscape of the result sets the same glyphs as
// TexEscape of `utf8`.
std::string TexDisplayText(std::string_view utf8);

// The columns of TexDisplayText(utf8), without making it.
int64_t TexDisplayColumns(std::string_view utf8);

// Bytes [begin, end) of a display text.
struct TexLine {
  uint32_t begin = 0;
  uint32_t end = 0;
};

// The columns (characters) of `line` of `display`.
int TexLineColumns(std::string_view display, TexLine line);

// Wraps `display` (from TexDisplayText) into `lines`, line i (from 0) of at
// most capacity(i) columns: at a blank where that fills at least a third
// of the line, else after punctuation or an operator, else inside a word.
// Every character but the blanks lines end at lies in one line, in order;
// an empty text has no line. Returns false (the lines as far as they got)
// when a line would have a capacity below 1 or be line `max_lines` or
// later.
bool WrapTexLines(std::string_view display,
                  const std::function<int(int)>& capacity, int max_lines,
                  std::vector<TexLine>* lines);

// Wraps `display` into lines of at most `width` columns (at least 1).
std::vector<TexLine> WrapTexLines(std::string_view display, int width);

}  // namespace qvb

#endif  // QVB_PICTURE_TEX_TEXT_H_
