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
#include "engine/text_wrap.h"

namespace qvb {

// Total width, frame included, that the layout aims at. When the text
// wants more, the widest columns give way first and their text wraps; a
// diagram only gets wider when every column is already at its minimum.
inline constexpr int kWidthBudget = 100;

// Gives every node of `tree`, parsed from text.body(), its width and
// height. Returns the number of cells (rows times columns) the diagram will
// have.
int64_t Arrange(StatementTree& tree, const TextWrapper& text);

// Draws an arranged tree. Returns the rows one after another; `trace`, when
// given, receives every piece of text placed.
std::u16string Render(const StatementTree& tree, const TextWrapper& text,
                      std::vector<PlacedText>* trace);

}  // namespace qvb

#endif  // QVB_ENGINE_LAYOUT_H_
