// What a drawn diagram is made of besides its text rows: the frame's lines
// and the blocks they enclose, in the cells of the text diagram. A picture
// is painted from this, so that it shows the same boxes in the same places
// as the text, its text wrapped at the same points.
#ifndef QVB_ENGINE_DIAGRAM_LAYOUT_H_
#define QVB_ENGINE_DIAGRAM_LAYOUT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/statement.h"

namespace qvb {

// One straight line of the frame through the middles of the cells from
// (row0, col0) to (row1, col1): row0 == row1 (horizontal, col0 < col1) or
// col0 == col1 (vertical, row0 < row1).
struct Rule {
  int row0 = 0;
  int col0 = 0;
  int row1 = 0;
  int col1 = 0;
};

enum class BlockKind : uint8_t {
  kStatement,  // a simple statement
  kJump,       // break, continue, return, goto, throw: leaves the block
  kDirective,  // a preprocessor line
  kRawText,    // text drawn without structure (unparsed or beyond depth)
  kIfHead,     // an if's condition; `split` is the then/else line
  kMultiHead,  // a switch's or an else-if chain's header; `split` is the
               // line between the labels and the bodies
  kLabels,     // the label cell of a case group or a chain's condition
  kLoopHead,   // the header of a loop, a macro block or a try
  kLoopBar,    // the bar left of a loop's body
  kDoHead,     // the `do` row of a do-while
  kDoTail,     // the `while (...);` row at a do-while's foot
  kNote,       // the engine's own note: "(falls through)"
};

// A block lies between the lines at rows `top` and `bottom` and columns
// `left` and `right`; those lines are its border. `source` is the span of
// the body whose text it shows (empty for the engine's own notes).
struct DrawnBlock {
  BlockKind kind = BlockKind::kStatement;
  int top = 0;
  int left = 0;
  int right = 0;
  int bottom = 0;
  int split = 0;
  Span source;
};

// A whole diagram: `tree` the statements drawn (no root when the body was
// too large for memory), `cells` the text diagram (width x height units,
// rows one after another), `texts` every piece of text placed on it,
// `rules` the frame's lines and `blocks` the areas the elements take, outer
// ones before those nested in them.
struct DiagramLayout {
  StatementTree tree;
  int width = 0;
  int height = 0;
  std::u16string cells;
  std::vector<PlacedText> texts;
  std::vector<Rule> rules;
  std::vector<DrawnBlock> blocks;
};

}  // namespace qvb

#endif  // QVB_ENGINE_DIAGRAM_LAYOUT_H_
