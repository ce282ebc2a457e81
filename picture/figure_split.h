// Cutting a figure too tall for its medium (a PNG's pixel limit, a page)
// into parts: only between rows, never through a line of text or a
// header's diagonals, and each part says where it goes on.
#ifndef QVB_PICTURE_FIGURE_SPLIT_H_
#define QVB_PICTURE_FIGURE_SPLIT_H_

#include <string_view>
#include <vector>

#include "picture/figure.h"

namespace qvb {

// Where to cut `figure` so that no part is taller than `max_height` (page
// units; at least a few rows): the y of each cut, in order, none when the
// figure fits; `max_height` below a few rows counts as a few rows. A cut
// lies on a line between blocks where one does, else
// between two lines of text; only a figure whose rows are each taller than
// `max_height` (never with real text) is cut through one.
std::vector<double> FindCuts(const Figure& figure, double max_height);

// Space a note above or below a slice takes.
inline constexpr double kContinuationHeight = 22.0;

// The part of `figure` between y = `top` and y = `bottom`, moved up to the
// top: lines crossing a cut are cut there (so that bars and columns run on
// across it) and a dashed line marks the cut; texts, areas and blocks are
// kept when they lie within. A non-empty `above` or `below` is a note in
// italics (such as "continued from part 1 of 3") in a strip of its own
// above or below.
Figure SliceFigure(const Figure& figure, double top, double bottom,
                   std::string_view above, std::string_view below);

}  // namespace qvb

#endif  // QVB_PICTURE_FIGURE_SPLIT_H_
