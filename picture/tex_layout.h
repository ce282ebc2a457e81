// Lays out a function's statement tree as sized struktex boxes no wider
// than the page: each text wrapped to its cell, an if's columns shared out
// by what they hold, a switch side by side only when its groups, labels and
// header fit so (struktex gives every column the same width and sets labels
// on one line), else as a chain of groups one under another, which any
// number of groups and any label fits. A statement nested too deep for the
// page's width is drawn as a diagram of its own after the one it stands in,
// which says so where it stood ("block N").
#ifndef QVB_PICTURE_TEX_LAYOUT_H_
#define QVB_PICTURE_TEX_LAYOUT_H_

#include <string_view>
#include <vector>

#include "engine/statement.h"
#include "picture/tex_box.h"

namespace qvb {

// The labels of an if's two columns.
struct TexMarks {
  std::string_view yes;
  std::string_view no;
};

// One diagram of a function: its own (block 0) or a block drawn apart.
struct TexDiagram {
  int block = 0;
  int width = 0;  // whole millimetres, at most kTexPageWidth
  std::vector<TexBox*> items;
};

// The diagrams of the tree under `root`, parsed from `body`: the
// function's first, then its blocks in the order they are named. Boxes and
// texts live in `boxes`.
std::vector<TexDiagram> LayOutTex(const Node* root, std::string_view body,
                                  TexMarks marks, TexBoxes& boxes);

// Fits the header of the if `box` anew for `display`, the condition of a
// continuation: sets its text and head (not its height).
void RefitTexIfHead(TexBox* box, const std::string* display, TexMarks marks);

// Makes the header of the loop `box` say that it goes on from a piece
// before ("(continued)" after its text); sets its head, not its height.
void ContinueTexLoop(TexBox* box, TexBoxes& boxes);

// A row of the diagram's own words (italic), `width` wide.
TexBox* MakeTexNoteRow(std::string text, int width, TexBoxes& boxes);

}  // namespace qvb

#endif  // QVB_PICTURE_TEX_LAYOUT_H_
