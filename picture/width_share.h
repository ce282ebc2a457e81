// How columns side by side share a width: what each needs at least and
// would like, and the widths they get.
#ifndef QVB_PICTURE_WIDTH_SHARE_H_
#define QVB_PICTURE_WIDTH_SHARE_H_

#include <vector>

namespace qvb {

// Widths in columns of the font: the narrowest that still reads (text cut
// only inside words longer than a cell), and the width that needs no
// wrapping at all.
struct Need {
  int min = 0;
  int pref = 0;
};

// The widths of `needs` side by side in `total` columns. When every
// preferred width fits, each gets it and the rest goes to them in
// proportion; when not, the widest give way first, down to their minimum;
// when even the minimums do not fit, each gets its minimum and the sum is
// more than `total`. The widths sum to `total` otherwise.
std::vector<int> Share(const std::vector<Need>& needs, int total);

}  // namespace qvb

#endif  // QVB_PICTURE_WIDTH_SHARE_H_
