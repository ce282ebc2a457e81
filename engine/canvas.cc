#include "engine/canvas.h"

#include <algorithm>

#include "engine/tokenizer.h"

namespace qvb {
namespace {

constexpr uint8_t kUp = 1;
constexpr uint8_t kDown = 2;
constexpr uint8_t kLeft = 4;
constexpr uint8_t kRight = 8;

// Box code per arm mask. A lone arm exists only while a line is being
// joined to another; it gets a private code until then, so that every mask
// can be read back from the cell. A finished layout leaves none.
constexpr char16_t kLone = 0xE000;
constexpr char16_t kGlyph[16] = {
    u' ',       // none
    kLone + 1,  // up
    kLone + 2,  // down
    179,        // up down
    kLone + 4,  // left
    217,        // up left
    191,        // down left
    180,        // up down left
    kLone + 8,  // right
    192,        // up right
    218,        // down right
    195,        // up down right
    196,        // left right
    193,        // up left right
    194,        // down left right
    197,        // all four
};

// The arms of each box code from 179 to 218, by code.
struct ArmTable {
  uint8_t arms[218 - 179 + 1] = {};
  constexpr ArmTable() {
    for (int mask = 1; mask < 16; ++mask) {
      char16_t g = kGlyph[mask];
      if (g >= 179 && g <= 218) arms[g - 179] = static_cast<uint8_t>(mask);
    }
  }
};
constexpr ArmTable kArmTable;

// The arms of a cell that holds only lines or nothing (never text).
uint8_t ArmsIn(char16_t c) {
  if (c >= 179 && c <= 218) return kArmTable.arms[c - 179];
  if (c >= kLone && c <= kLone + 8) return static_cast<uint8_t>(c - kLone);
  return 0;
}

}  // namespace

Canvas::Canvas(int width, int height, std::u16string_view body,
               std::vector<PlacedText>* trace)
    : width_(width), body_(body), trace_(trace) {
  // Blanks copied a block at a time: the diagram is several times the body,
  // and filling it unit by unit would cost as much as drawing it.
  static const std::u16string kBlanks(512, u' ');
  size_t n = static_cast<size_t>(width) * height;
  cells_.reserve(n);
  while (cells_.size() < n) {
    cells_.append(kBlanks, 0, std::min(kBlanks.size(), n - cells_.size()));
  }
}

// Lines keep the glyph of each cell current as arms are added, so that
// finishing costs nothing and cells without lines are never visited.
void Canvas::HLine(int row, int c0, int c1) {
  size_t base = static_cast<size_t>(row) * width_;
  Arm(base + c0, kRight);
  for (int c = c0 + 1; c < c1; ++c) {
    char16_t& cell = cells_[base + c];
    // Most cells a line crosses are blank.
    cell = cell == u' ' ? char16_t{196} : kGlyph[ArmsIn(cell) | kLeft | kRight];
  }
  Arm(base + c1, kLeft);
}

void Canvas::VLine(int col, int r0, int r1) {
  size_t w = width_;
  Arm(r0 * w + col, kDown);
  for (size_t r = r0 + 1; r < static_cast<size_t>(r1); ++r) {
    Arm(r * w + col, kUp | kDown);
  }
  Arm(r1 * w + col, kUp);
}

void Canvas::Arm(size_t cell, uint8_t arms) {
  cells_[cell] = kGlyph[ArmsIn(cells_[cell]) | arms];
}

void Canvas::PutSource(int row, int col, uint32_t begin, uint32_t end) {
  char16_t* out = &cells_[static_cast<size_t>(row) * width_ + col];
  for (uint32_t i = begin; i < end; ++i) {
    char16_t c = body_[i];
    *out++ = IsBlank(c) ? u' ' : c;
  }
  if (trace_) trace_->push_back({row, col, begin, end, {}});
}

void Canvas::PutLabel(int row, int col, std::u16string_view label) {
  cells_.replace(static_cast<size_t>(row) * width_ + col, label.size(), label);
  if (trace_) trace_->push_back({row, col, 0, 0, label});
}

std::u16string Canvas::Finish() { return std::move(cells_); }

}  // namespace qvb
