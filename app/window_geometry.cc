/*
 * Computes the main window's pixel geometry: lengths scaled to the screen density with integer
 * rounding, then bounds centred on the screen for the commands alone or widened by the picture
 * pane.
 */
#include "app/window_geometry.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace qvb {

int RoundHalfEven(double value) {
  // std::nearbyint follows the rounding mode, which nothing here changes
  // from its default; say so rather than depend on it silently.
  const int old_mode = std::fegetround();
  // Ties to even need round-to-nearest; the old mode is restored so callers see no change.
  std::fesetround(FE_TONEAREST);
  double r = std::nearbyint(value);
  std::fesetround(old_mode);
  return static_cast<int>(r);
}

int ScaleToDensity(int design_pixels, int pixels_per_inch) {
  // Widened so the product cannot overflow int.
  long long p = static_cast<long long>(design_pixels) * pixels_per_inch;
  long long half = kDesignPixelsPerInch / 2;
  // Division truncates toward zero, so shifting by half first rounds halves away from zero: 1 at
  // 60 gives (60+60)/120 = 1, and -1 gives (-60-60)/120 = -1.
  return static_cast<int>(p >= 0 ? (p + half) / kDesignPixelsPerInch
                                 : (p - half) / kDesignPixelsPerInch);
}

QRect WindowBounds(int title_width, QSize screen) {
  int width = RoundHalfEven(title_width * 382 / 225.0);
  int height = RoundHalfEven(title_width * 394 / 225.0);
  // A 382-wide window on a 1920 screen gives 960 - 191 = 769.
  int left = RoundHalfEven(screen.width() / 2.0 - width / 2.0);
  int top = RoundHalfEven(screen.height() / 2.0 - height / 2.0);
  return QRect(left, top, width, height);
}

QRect WindowWithPane(QSize commands, int pane_width, int list_height,
                     QSize screen) {
  // The outer max keeps the commands whole even when the screen is narrower than them.
  const int width =
      std::max(commands.width(),
               std::min(commands.width() + pane_width, screen.width()));
  const int height =
      std::max(commands.height(),
               std::min(commands.height() + list_height, screen.height()));
  int left = RoundHalfEven(screen.width() / 2.0 - width / 2.0);
  int top = RoundHalfEven(screen.height() / 2.0 - height / 2.0);
  return QRect(left, top, width, height);
}

}  // namespace qvb
