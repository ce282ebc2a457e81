// The elements of a struktex diagram as TexDocument draws them, sized:
// the statement tree turned into what struktex's commands take, each with
// the width struktex will give it and the height it will draw, so that a
// diagram can be cut into pieces that each fit a page.
#ifndef QVB_PICTURE_TEX_BOX_H_
#define QVB_PICTURE_TEX_BOX_H_

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "picture/tex_text.h"

namespace qvb {

enum class TexBoxKind : uint8_t {
  kRow,    // \assign or \exit: text
  kLoop,   // \while: a header row, the body behind a bar (loops, blocks)
  kUntil,  // \until: the body behind a bar, a row at its foot (do-while)
  kIf,     // \ifthenelse: a header triangle, two columns
  kCase,   // \case: a header, one column per group side by side
};

enum class TexTextStyle : uint8_t {
  kPlain,
  kJump,       // a row drawn as an exit
  kDirective,  // in a grey box
  kRaw,        // text the parser gave no structure: slanted
  kNote,       // words of the diagram's own: italic
};

// Text in a cell: lines of a display text (TexDisplayText).
struct TexCellText {
  const std::string* display = nullptr;
  std::vector<TexLine> lines;
  int columns = 0;  // of the widest line
  TexTextStyle style = TexTextStyle::kPlain;
};

// Sizes are in struktex's unit, 0.001 mm.
struct TexBox {
  TexBoxKind kind = TexBoxKind::kRow;
  int width = 0;   // the cell struktex gives it
  int height = 0;  // what it draws, at most
  // kRow: the text; kLoop: the header; kUntil: the foot; kIf, kCase: the
  // condition or switch.
  TexCellText text;
  int indent = 0;          // kRow exit: blank before the text
  int head = 0;            // kLoop, kIf, kCase: header height; kUntil: foot's
  bool continued = false;  // kLoop: the header says "(continued)"
  // kIf: struktex's ratio of the columns, and their widths; kCase: `vee`.
  int ratio_left = 0;
  int ratio_right = 0;
  bool vee = false;
  // kIf: the condition as the header shows it, and its width and columns,
  // to fit it again in the header of a continuation.
  const std::string* condition = nullptr;
  int left = 0;
  int right = 0;
  // kCase: the label text of each column.
  std::vector<TexCellText> labels;
  // kLoop, kUntil: the body in columns[0]; kIf: then, else; kCase: groups.
  std::vector<std::vector<TexBox*>> columns;
};

// The total height of `items` stacked.
int64_t TexStackHeight(const std::vector<TexBox*>& items);

// Owns the boxes and texts of one function's diagrams; pointers stay valid
// while it lives.
class TexBoxes {
 public:
  TexBox* Make(TexBoxKind kind);
  const std::string* Keep(std::string text);

 private:
  std::deque<TexBox> boxes_;
  std::deque<std::string> texts_;
};

}  // namespace qvb

#endif  // QVB_PICTURE_TEX_BOX_H_
