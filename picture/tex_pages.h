// Cuts a diagram into pieces that each fit a page, since a struktogramm is
// one box that TeX cannot break: between top-level statements, and inside
// one only when it is higher than a page by itself (a loop's, an if's or a
// chain's body, a long text between its lines), where the part that goes
// on says "(continued)".
#ifndef QVB_PICTURE_TEX_PAGES_H_
#define QVB_PICTURE_TEX_PAGES_H_

#include <vector>

#include "picture/tex_box.h"
#include "picture/tex_layout.h"

namespace qvb {

// The pieces of `items`, in order: the first at most `first_height` high,
// the others at most `height` (a piece of one statement that cannot be cut
// any further may be higher). Pieces of a cut statement are new boxes in
// `boxes`.
std::vector<std::vector<TexBox*>> CutTexDiagram(std::vector<TexBox*> items,
                                                int first_height, int height,
                                                TexMarks marks,
                                                TexBoxes& boxes);

}  // namespace qvb

#endif  // QVB_PICTURE_TEX_PAGES_H_
