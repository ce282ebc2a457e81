// Figures as PNG pictures, painted with cairo and pango in greys.
#ifndef QVB_PICTURE_PNG_PICTURE_H_
#define QVB_PICTURE_PNG_PICTURE_H_

#include <cstdint>
#include <string>

#include "picture/figure.h"
#include "platform/errors.h"

namespace qvb {

// A picture too large to be drawn as pixels: the message says how large,
// and what to use instead.
class PictureTooLarge : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr double kMinPngScale = 0.25;
inline constexpr double kMaxPngScale = 8;
// cairo's limit for an image's side.
inline constexpr int kMaxPngSide = 32767;
// The tallest part a tall picture is cut into: a file that every viewer
// opens, and well inside cairo's limit.
inline constexpr int kMaxPngPartHeight = 16000;
// The most pixels one part may have: its memory while it is painted (four
// bytes each), whatever the scale.
inline constexpr int64_t kMaxPngPartPixels = int64_t{32} << 20;
// The most pixels of one function's picture, all parts together: past it
// the picture is refused, as no one reads a diagram that size as pixels.
inline constexpr int64_t kMaxPngPixels = 200'000'000;

// The tallest part of a figure `width` page units wide may be at `scale`
// (device pixels per page unit), in page units: within kMaxPngPartHeight
// and kMaxPngPartPixels.
double PngPartHeight(double width, double scale);

// The pixels a figure of `width` x `height` page units takes at `scale`.
int64_t PngPixels(double width, double height, double scale);

// The PNG file of `figure`, `scale` device pixels to a page unit
// (kMinPngScale to kMaxPngScale). Throws Exception when the picture would
// be wider or taller than kMaxPngSide or hold more than kMaxPngPartPixels
// (PictureTooLarge), or cairo fails (Exception).
std::string WritePng(const Figure& figure, double scale);

}  // namespace qvb

#endif  // QVB_PICTURE_PNG_PICTURE_H_
