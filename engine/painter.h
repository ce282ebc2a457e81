// Paints an arranged statement tree: the text diagram on a canvas and, when
// asked, the lines and blocks a picture is drawn from.
#ifndef QVB_ENGINE_PAINTER_H_
#define QVB_ENGINE_PAINTER_H_

#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/diagram_layout.h"
#include "engine/statement.h"
#include "engine/text_wrap.h"

namespace qvb {

// Expects `tree` arranged (Arrange) from text.body(). Returns the rows one
// after another; `trace`, when given, receives every piece of text placed,
// `rules` every line of the frame and `blocks` the area of every element,
// in the order they are drawn.
std::u16string Render(const StatementTree& tree, const TextWrapper& text,
                      std::vector<PlacedText>* trace,
                      std::vector<Rule>* rules = nullptr,
                      std::vector<DrawnBlock>* blocks = nullptr);

}  // namespace qvb

#endif  // QVB_ENGINE_PAINTER_H_
