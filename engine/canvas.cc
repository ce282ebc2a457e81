#include "engine/canvas.h"

#include "engine/tokenizer.h"

namespace qvb {
namespace {

constexpr uint8_t kUp = 1;
constexpr uint8_t kDown = 2;
constexpr uint8_t kLeft = 4;
constexpr uint8_t kRight = 8;

// Box code per arm mask. A lone arm never occurs in a finished layout; it
// is drawn as the straight line it belongs to.
constexpr char16_t kGlyph[16] = {
    u' ',  // none
    179,   // up
    179,   // down
    179,   // up down
    196,   // left
    217,   // up left
    191,   // down left
    180,   // up down left
    196,   // right
    192,   // up right
    218,   // down right
    195,   // up down right
    196,   // left right
    193,   // up left right
    194,   // down left right
    197,   // all four
};

}  // namespace

Canvas::Canvas(int width, int height, std::u16string_view body,
               std::vector<PlacedText>* trace)
    : width_(width),
      body_(body),
      trace_(trace),
      cells_(static_cast<size_t>(width) * height, u' '),
      arms_(static_cast<size_t>(width) * height, 0) {}

void Canvas::HLine(int row, int c0, int c1) {
  uint8_t* a = &arms_[static_cast<size_t>(row) * width_];
  a[c0] |= kRight;
  for (int c = c0 + 1; c < c1; ++c) a[c] |= kLeft | kRight;
  a[c1] |= kLeft;
}

void Canvas::VLine(int col, int r0, int r1) {
  size_t w = width_;
  arms_[r0 * w + col] |= kDown;
  for (int r = r0 + 1; r < r1; ++r) arms_[r * w + col] |= kUp | kDown;
  arms_[r1 * w + col] |= kUp;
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

std::u16string Canvas::Finish() {
  for (size_t i = 0; i < arms_.size(); ++i) {
    if (arms_[i]) cells_[i] = kGlyph[arms_[i]];
  }
  return std::move(cells_);
}

}  // namespace qvb
