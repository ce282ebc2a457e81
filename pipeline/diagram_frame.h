// Which bytes of a diagram are its frame. The service's answer cannot mark
// its text, and text in UTF-8 or GBK holds bytes equal to the box codes, so
// the frame is told from text by its geometry.
#ifndef QVB_PIPELINE_DIAGRAM_FRAME_H_
#define QVB_PIPELINE_DIAGRAM_FRAME_H_

#include <cstdint>
#include <string_view>
#include <vector>

namespace qvb {

// The arms of a box code: the directions its lines leave the cell in.
enum BoxArm : uint8_t { kArmUp = 1, kArmDown = 2, kArmLeft = 4, kArmRight = 8 };

// The arms of `byte` (│ up and down, ┤ up, down and left, ┐ down and left,
// └ up and right, ┴ up, left and right, ┬ down, left and right, ├ up, down
// and right, ─ left and right, ┼ all four, ┘ up and left, ┌ down and
// right), or 0 when it is none of the eleven box codes.
uint8_t BoxArms(unsigned char byte);

// For each byte of `diagram`, cut into rows of `width` bytes (the last row
// may be shorter), 1 when it is frame and 0 when not. `width` must be at
// least 1.
//
// An arm of a box code meets when the byte it points at (the one above or
// below in the same column, or the one beside it in the same row) is a box
// code with the arm pointing back. An arm that points out of the diagram
// (above the first row, below the last byte of its column, past either end
// of its row) is not held against its byte: a diagram's outer border never
// points out, so only a malformed answer has such an arm, and it is drawn
// as before. Box codes joined through arms that meet form a figure.
//
// A box code is frame when every one of its arms meets and its figure
// either holds a byte of the first row or is closed (every arm of every
// byte in it meets). The engine's frame is one figure that holds the first
// row, and its arms never point into text, so all of it is frame. A text
// byte that equals a box code can join only other such text bytes; they
// may meet by chance (three "ô" stacked in one column give a middle ├┤
// whose every arm meets), but they almost never close a figure, so they
// are not frame. A figure of text that does close (a ┌┐ over └┘ spelled by
// text) is taken for frame.
//
// Time and memory are linear in the size of the diagram.
std::vector<uint8_t> FrameBytes(std::string_view diagram, size_t width);

}  // namespace qvb

#endif  // QVB_PIPELINE_DIAGRAM_FRAME_H_
