#include "engine/canvas.h"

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

// The arms of a cell that holds only lines or nothing (never text).
uint8_t ArmsIn(char16_t c) {
  if (c >= kLone && c <= kLone + 8) return static_cast<uint8_t>(c - kLone);
  switch (c) {
    case 179:
      return kUp | kDown;
    case 180:
      return kUp | kDown | kLeft;
    case 191:
      return kDown | kLeft;
    case 192:
      return kUp | kRight;
    case 193:
      return kUp | kLeft | kRight;
    case 194:
      return kDown | kLeft | kRight;
    case 195:
      return kUp | kDown | kRight;
    case 196:
      return kLeft | kRight;
    case 197:
      return kUp | kDown | kLeft | kRight;
    case 217:
      return kUp | kLeft;
    case 218:
      return kDown | kRight;
    default:
      return 0;
  }
}

}  // namespace

Canvas::Canvas(int width, int height, std::u16string_view body,
               std::vector<PlacedText>* trace)
    : width_(width),
      body_(body),
      trace_(trace),
      cells_(static_cast<size_t>(width) * height, u' ') {}

// Lines keep the glyph of each cell current as arms are added, so that
// finishing costs nothing and cells without lines are never visited.
void Canvas::HLine(int row, int c0, int c1) {
  size_t base = static_cast<size_t>(row) * width_;
  Arm(base + c0, kRight);
  for (int c = c0 + 1; c < c1; ++c) Arm(base + c, kLeft | kRight);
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
