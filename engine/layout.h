// Sizes a statement tree and draws it on a canvas. Every element starts with
// a row across its full width, so the diagram's top row is pure frame.
#ifndef QVB_ENGINE_LAYOUT_H_
#define QVB_ENGINE_LAYOUT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas.h"
#include "engine/statement.h"

namespace qvb {

// Total width, frame included, that the layout aims at; a diagram only gets
// wider when its nesting leaves no room for readable cells.
inline constexpr int kWidthBudget = 100;

// Gives every node of `tree` its width and height. Returns the number of
// cells (rows times columns) the diagram will have.
int64_t Arrange(StatementTree& tree, std::u16string_view body);

// Draws an arranged tree. Returns the rows one after another; `trace`, when
// given, receives every piece of text placed.
std::u16string Render(const StatementTree& tree, std::u16string_view body,
                      std::vector<PlacedText>* trace);

}  // namespace qvb

#endif  // QVB_ENGINE_LAYOUT_H_
