#include "pipeline/diagram_frame.h"

#include <algorithm>
#include <array>

namespace qvb {
namespace {

constexpr std::array<uint8_t, 256> MakeArmTable() {
  std::array<uint8_t, 256> arms{};
  arms[179] = kArmUp | kArmDown;
  arms[180] = kArmUp | kArmDown | kArmLeft;
  arms[191] = kArmDown | kArmLeft;
  arms[192] = kArmUp | kArmRight;
  arms[193] = kArmUp | kArmLeft | kArmRight;
  arms[194] = kArmDown | kArmLeft | kArmRight;
  arms[195] = kArmUp | kArmDown | kArmRight;
  arms[196] = kArmLeft | kArmRight;
  arms[197] = kArmUp | kArmDown | kArmLeft | kArmRight;
  arms[217] = kArmUp | kArmLeft;
  arms[218] = kArmDown | kArmRight;
  return arms;
}

constexpr std::array<uint8_t, 256> kArms = MakeArmTable();

constexpr uint8_t Opposite(uint8_t arm) {
  switch (arm) {
    case kArmUp:
      return kArmDown;
    case kArmDown:
      return kArmUp;
    case kArmLeft:
      return kArmRight;
    default:
      return kArmLeft;
  }
}

}  // namespace

uint8_t BoxArms(unsigned char byte) { return kArms[byte]; }

std::vector<uint8_t> FrameBytes(std::string_view diagram, size_t width) {
  const size_t size = diagram.size();
  const auto arms = [&](size_t at) {
    return kArms[static_cast<unsigned char>(diagram[at])];
  };
  // A figure whose bytes all meet is closed, so every byte whose arms all
  // meet is frame unless its figure also holds one that does not and holds
  // no byte of the first row. A drawn frame has no byte that does not
  // meet, so the figures are walked only from such bytes, which are mostly
  // stray text bytes, one or two to a figure.
  std::vector<uint8_t> frame(size, 0);
  std::vector<size_t> loose;
  for (size_t row = 0; row < size; row += width) {
    const size_t row_end = std::min(size, row + width);
    for (size_t at = row; at < row_end; ++at) {
      const uint8_t own = arms(at);
      if (own == 0) continue;
      // An arm that points out of the diagram is not held against its byte.
      const bool meets =
          (!(own & kArmUp) || at < width || (arms(at - width) & kArmDown)) &&
          (!(own & kArmDown) || size - at <= width ||
           (arms(at + width) & kArmUp)) &&
          (!(own & kArmLeft) || at == row || (arms(at - 1) & kArmRight)) &&
          (!(own & kArmRight) || at + 1 == row_end ||
           (arms(at + 1) & kArmLeft));
      frame[at] = meets;
      if (!meets) loose.push_back(at);
    }
  }
  if (loose.empty()) return frame;

  std::vector<uint8_t> seen(size, 0);
  std::vector<size_t> figure;
  for (size_t start : loose) {
    if (seen[start]) continue;
    bool first_row = false;
    figure.assign(1, start);
    seen[start] = 1;
    for (size_t k = 0; k < figure.size(); ++k) {
      const size_t at = figure[k];
      const size_t col = at % width;
      const uint8_t own = arms(at);
      first_row = first_row || at < width;
      // Adds the byte at `next` when the arm `arm` meets it.
      const auto link = [&](uint8_t arm, bool inside, size_t next) {
        if ((own & arm) && inside && (arms(next) & Opposite(arm)) &&
            !seen[next]) {
          seen[next] = 1;
          figure.push_back(next);
        }
      };
      link(kArmUp, at >= width, at - width);
      link(kArmDown, size - at > width, at + width);
      link(kArmLeft, col > 0, at - 1);
      link(kArmRight, col + 1 < width && at + 1 < size, at + 1);
    }
    if (!first_row) {
      for (size_t at : figure) frame[at] = 0;
    }
  }
  return frame;
}

}  // namespace qvb
