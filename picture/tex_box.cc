/*
 * Sums stacked box heights; TexBoxes appends boxes and texts to deques, so earlier pointers stay
 * valid as more are made.
 */
#include "picture/tex_box.h"

#include <utility>

namespace qvb {

int64_t TexStackHeight(const std::vector<TexBox*>& items) {
  int64_t sum = 0;
  for (const TexBox* b : items) sum += b->height;
  return sum;
}

TexBox* TexBoxes::Make(TexBoxKind kind) {
  // A deque's emplace_back never moves existing elements, unlike a vector's.
  TexBox& b = boxes_.emplace_back();
  b.kind = kind;
  return &b;
}

const std::string* TexBoxes::Keep(std::string text) {
  return &texts_.emplace_back(std::move(text));
}

}  // namespace qvb
