// The struktex commands that draw sized boxes: each text in the cell
// width it was wrapped for, every size struktex would otherwise derive
// from the width given as what the layout computed, and no line of input
// longer than one line of a cell's text.
#ifndef QVB_PICTURE_TEX_STRUKTEX_H_
#define QVB_PICTURE_TEX_STRUKTEX_H_

#include <string>
#include <vector>

#include "picture/tex_box.h"
#include "picture/tex_layout.h"

namespace qvb {

// Appends the commands for `items`, one under another, to `out`.
void WriteStruktex(const std::vector<TexBox*>& items, TexMarks marks,
                   std::string& out);

}  // namespace qvb

#endif  // QVB_PICTURE_TEX_STRUKTEX_H_
