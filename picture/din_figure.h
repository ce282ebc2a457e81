// A diagram drawn in the standard's form (DIN 66261, as textbooks draw
// structograms), laid out for pictures from the engine's statement tree
// rather than copied from the text diagram's grid:
// - a multi-way branch (switch) has its selector in a header whose
//   diagonals meet at the last column, and its cases side by side under
//   it, each headed by its labels, `default` last when moving it changes
//   nothing; a branch whose columns do not fit the width falls back to a
//   case per row, as the text diagram draws it;
// - an else-if chain is drawn as nested ifs, each else holding the next;
// - a post-test loop is its body behind a bar with the condition at its
//   foot, and an endless loop (`for (;;)`, `while (1)`, `while (true)`) a
//   body framed by the loop on three sides without a condition;
// - text keeps a padding from every line.
// The text diagram keeps its own form: this is for pictures only.
#ifndef QVB_PICTURE_DIN_FIGURE_H_
#define QVB_PICTURE_DIN_FIGURE_H_

#include <string_view>

#include "engine/statement.h"
#include "picture/figure.h"

namespace qvb {

// The figure of `tree` (as the engine parsed it from `body`, one unit per
// byte), `width` columns of the font wide unless its content needs more
// (a diagram only gets wider when every column is at its narrowest).
// Text is read as MakeFigure reads it. A tree without a root gives a
// figure of one note.
Figure MakeDinFigure(const StatementTree& tree, std::string_view body,
                     int width, const FigureOptions& options = {});

}  // namespace qvb

#endif  // QVB_PICTURE_DIN_FIGURE_H_
