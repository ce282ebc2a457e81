// What struktex draws where, in its own unit (\unitlength = 0.001 mm),
// for the type TexDocument sets: 9 pt Latin Modern typewriter (each
// character 4.725 pt) on lines 4 mm apart. Every size a diagram declares is
// computed from these, the way struktex computes its own, so that the
// declared size holds what is drawn.
#ifndef QVB_PICTURE_TEX_GEOMETRY_H_
#define QVB_PICTURE_TEX_GEOMETRY_H_

#include <string_view>
#include <vector>

#include "picture/tex_text.h"

namespace qvb {

// One typewriter character (4.72499 pt), rounded up.
inline constexpr int kTexColumn = 1661;
// The baseline skip (11.3811 pt = 4 mm, chosen so): every text line.
inline constexpr int kTexLine = 4000;
// What struktex adds to the height of each text.
inline constexpr int kTexRowPad = 2000;
// The bar left of a loop's body: struktex's fixedindent is one baseline
// skip.
inline constexpr int kTexBar = 4000;
// The text width of an A4 page with 15 mm margins (180 mm) less what
// struktex's own blanks push a diagram to the right; the text height.
inline constexpr int kTexPageWidth = 178000;
inline constexpr int kTexPageHeight = 267000;
// The narrowest cell a text row gets: seven characters a line.
inline constexpr int kTexMinCell = 15000;

// Micrometres rounded up to whole millimetres.
inline int TexCeilMm(int um) { return (um + 999) / 1000 * 1000; }

// The height struktex gives a text of `lines` lines (at least one), in a
// grey box for a directive.
int TexRowHeight(int lines, bool boxed);

// The columns of one line of a text row in a cell `width` wide, after a
// blank of `indent` (struktex sets text in the middle five sixths).
int TexRowColumns(int width, int indent, bool boxed);

// The blank before the text of an \exit row of `lines` lines in a cell
// `width` wide, so that its text stays clear of the arrow struktex draws
// at its left.
int TexExitIndent(int width, int lines);

// An if's header: its height and the condition's lines, each centred in
// the triangle between the two diagonals and clear of the labels under
// them.
struct TexIfHead {
  bool fits = false;
  int height = 0;  // whole millimetres
  std::vector<TexLine> lines;
  int columns = 0;  // of the widest line
};

// Fits `display` into the header of an if `width` wide whose then column
// is `left` wide and else column `right`, labels of `true_columns` and
// `false_columns` characters. Tries heights from 8 to 60 mm; not `fits`
// when none holds the text (nor the labels).
TexIfHead FitTexIfHead(std::string_view display, int width, int left, int right,
                       int true_columns, int false_columns);

// The narrowest column of an if whose label has `label_columns`
// characters beside the diagonal of a header `height` high (whole mm).
int TexIfColumnMinimum(int label_columns, int height);

// A switch drawn as struktex's \case, its groups side by side: the height
// of the header and its shape, one diagonal across (`vee` false) or a V
// whose right arm stands over the last column.
struct TexCaseHead {
  bool fits = false;
  bool vee = false;
  int height = 0;  // whole millimetres
};

// Fits the header of a \case `width` wide with one column per entry of
// `label_columns` (the characters of its labels, set on one line) and the
// switch's text of `text_columns` characters on one line, at most 30 mm
// high.
TexCaseHead FitTexCaseHead(int width, int text_columns,
                           const std::vector<int>& label_columns);

}  // namespace qvb

#endif  // QVB_PICTURE_TEX_GEOMETRY_H_
