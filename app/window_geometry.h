// The arithmetic that sizes and places the main window: the layout is
// designed at 120 pixels per inch and scaled to the screen's density, and
// the size of its commands follows the scaled width of its widest heading;
// the picture pane takes what the screen leaves beside and below them.
#ifndef QVB_APP_WINDOW_GEOMETRY_H_
#define QVB_APP_WINDOW_GEOMETRY_H_

#include <QRect>
#include <QSize>

namespace qvb {

inline constexpr int kDesignPixelsPerInch = 120;

// Rounds to the nearest integer, halves to the even neighbour.
int RoundHalfEven(double value);

// A length of the design scaled to `pixels_per_inch` (halves away from
// zero, as the layout scaler does): 225 at 96 gives 180.
int ScaleToDensity(int design_pixels, int pixels_per_inch);

// The window's bounds for a heading `title_width` pixels wide on a screen
// of `screen` pixels: width w*382/225 and height w*394/225, then the left
// and top edges that centre it; every division in floating point, every
// result rounded half to even.
QRect WindowBounds(int title_width, QSize screen);

// The window's bounds once it holds the picture pane: the commands'
// `commands` size (WindowBounds) with `pane_width` more to the right and
// `list_height` more below, no wider or taller than `screen` but never
// smaller than the commands, centred as WindowBounds centres.
QRect WindowWithPane(QSize commands, int pane_width, int list_height,
                     QSize screen);

}  // namespace qvb

#endif  // QVB_APP_WINDOW_GEOMETRY_H_
