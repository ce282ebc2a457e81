// A grid of cells on which the layout draws lines and text. A line adds
// arms (up, down, left, right) to the cells it passes and each cell shows
// the box code of all its arms, so wherever two lines meet the junction
// agrees with both. Text and lines never share a cell.
#ifndef QVB_ENGINE_CANVAS_H_
#define QVB_ENGINE_CANVAS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvb {

// Where a piece of text went: the source units [begin, end) of the body, or
// a label the engine adds (then `label` is not empty).
struct PlacedText {
  int row = 0;
  int col = 0;
  uint32_t begin = 0;
  uint32_t end = 0;
  std::u16string_view label;
};

// The code page 437 box codes the diagram is drawn with.
inline constexpr char16_t kBoxCodes[] = {179, 180, 191, 192, 193, 194,
                                         195, 196, 197, 217, 218};

class Canvas {
 public:
  // A blank grid of `width` x `height` cells; `trace`, when given, receives
  // every piece of text put on it.
  Canvas(int width, int height, std::u16string_view body,
         std::vector<PlacedText>* trace);

  // A line through the cells from (row, c0) to (row, c1), c0 < c1.
  void HLine(int row, int c0, int c1);
  // A line through the cells from (r0, col) to (r1, col), r0 < r1.
  void VLine(int col, int r0, int r1);
  // Body units [begin, end) from (row, col) on; blanks become spaces.
  void PutSource(int row, int col, uint32_t begin, uint32_t end);
  // A label of the engine's own (kept alive by the caller).
  void PutLabel(int row, int col, std::u16string_view label);

  // The rows one after another, lines turned into box codes.
  std::u16string Finish();

 private:
  void Arm(size_t cell, uint8_t arms);

  int width_;
  std::u16string_view body_;
  std::vector<PlacedText>* trace_;
  std::u16string cells_;
};

}  // namespace qvb

#endif  // QVB_ENGINE_CANVAS_H_
