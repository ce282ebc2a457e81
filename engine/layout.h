// Sizes a statement tree for a diagram of a given width. Every element
// starts with a row across its full width, so the diagram's top row is pure
// frame.
#ifndef QVB_ENGINE_LAYOUT_H_
#define QVB_ENGINE_LAYOUT_H_

#include <cstdint>
#include <string_view>

#include "engine/statement.h"
#include "engine/text_wrap.h"

namespace qvb {

// Total width, frame included, that the layout aims at unless told
// otherwise. When the text wants more, the widest columns give way first
// and their text wraps; a diagram only gets wider when every column is
// already at its minimum.
inline constexpr int kWidthBudget = 100;

// Columns from a loop's left edge to its body's left line.
inline constexpr int kBar = 4;
// Columns a nested diagram (kNested) takes beyond its interior: a blank
// and a frame line on each side, inside its statement's cell.
inline constexpr int kNestInset = 4;

// The engine's own labels: the if's two columns and the note under a case
// group that goes on into the next.
inline constexpr std::u16string_view kTrue = u"T";
inline constexpr std::u16string_view kFalse = u"F";
inline constexpr std::u16string_view kFallsThrough = u"(falls through)";

// Gives every node of `tree`, parsed from text.body(), its width and
// height for a diagram `width` columns wide, frame included (at least 4;
// a diagram is never narrower than 42 columns unless `width` is). Returns
// the number of cells (rows times columns) the diagram will have.
int64_t Arrange(StatementTree& tree, const TextWrapper& text,
                int width = kWidthBudget);

// Rows below a case group's body that say it falls through: one, plus a
// line to close the body off when its last element is not plain text.
int NoteRows(const Group& g);

// Rows a case group takes at `label_width` once its body is arranged.
int GroupHeight(const Group& g, int label_width, const TextWrapper& text);

}  // namespace qvb

#endif  // QVB_ENGINE_LAYOUT_H_
