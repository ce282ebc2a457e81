#include "pipeline/diagram_frame.h"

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

constexpr BoxArm kDirections[] = {kArmUp, kArmDown, kArmLeft, kArmRight};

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

// Marks kept per byte while the figures are found.
enum : uint8_t { kMeets = 1, kSeen = 2 };

constexpr size_t kNone = static_cast<size_t>(-1);

class Grid {
 public:
  Grid(std::string_view diagram, size_t width)
      : diagram_(diagram), width_(width) {}

  uint8_t Arms(size_t at) const {
    return kArms[static_cast<unsigned char>(diagram_[at])];
  }

  // The byte that the arm `arm` of the byte at `at` points at, or kNone
  // when it points out of the diagram.
  size_t Neighbour(size_t at, uint8_t arm) const {
    const size_t col = at % width_;
    switch (arm) {
      case kArmUp:
        return at >= width_ ? at - width_ : kNone;
      case kArmDown:
        return diagram_.size() - at > width_ ? at + width_ : kNone;
      case kArmLeft:
        return col > 0 ? at - 1 : kNone;
      default:
        return col + 1 < width_ && at + 1 < diagram_.size() ? at + 1 : kNone;
    }
  }

  // The byte that the arm `arm` of the byte at `at` meets, or kNone when it
  // meets none (also when it points out of the diagram).
  size_t Partner(size_t at, uint8_t arm) const {
    const size_t next = Neighbour(at, arm);
    if (next == kNone || !(Arms(next) & Opposite(arm))) return kNone;
    return next;
  }

  bool AllArmsMeet(size_t at) const {
    const uint8_t arms = Arms(at);
    for (uint8_t arm : kDirections) {
      if (!(arms & arm)) continue;
      const size_t next = Neighbour(at, arm);
      if (next != kNone && !(Arms(next) & Opposite(arm))) return false;
    }
    return true;
  }

  size_t width() const { return width_; }

 private:
  std::string_view diagram_;
  size_t width_;
};

}  // namespace

uint8_t BoxArms(unsigned char byte) { return kArms[byte]; }

std::vector<bool> FrameBytes(std::string_view diagram, size_t width) {
  const Grid grid(diagram, width);
  std::vector<uint8_t> marks(diagram.size(), 0);
  for (size_t i = 0; i < diagram.size(); ++i) {
    if (grid.Arms(i) != 0 && grid.AllArmsMeet(i)) marks[i] = kMeets;
  }

  std::vector<bool> frame(diagram.size(), false);
  std::vector<size_t> figure;
  std::vector<size_t> pending;
  // Figures are walked in the order of their first byte, so every figure
  // that holds a byte of the first row is walked from there, and its bytes
  // are settled as they are reached. That one is the engine's frame and
  // the only large figure; the others, mostly stray text bytes, are kept
  // until it is known whether they close.
  for (size_t start = 0; start < diagram.size(); ++start) {
    if (grid.Arms(start) == 0 || (marks[start] & kSeen)) continue;
    const bool first_row = start < grid.width();
    bool closed = true;
    figure.clear();
    pending.assign(1, start);
    marks[start] |= kSeen;
    while (!pending.empty()) {
      const size_t at = pending.back();
      pending.pop_back();
      const bool meets = marks[at] & kMeets;
      if (first_row) {
        frame[at] = meets;
      } else {
        figure.push_back(at);
        closed = closed && meets;
      }
      for (uint8_t arm : kDirections) {
        if (!(grid.Arms(at) & arm)) continue;
        const size_t next = grid.Partner(at, arm);
        if (next != kNone && !(marks[next] & kSeen)) {
          marks[next] |= kSeen;
          pending.push_back(next);
        }
      }
    }
    if (closed) {
      for (size_t at : figure) frame[at] = true;
    }
  }
  return frame;
}

}  // namespace qvb
