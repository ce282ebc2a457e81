// DrawDiagram with a record of where each piece of text went, so that tests
// can check that the body's text reaches the diagram whole and in order.
#ifndef QVB_ENGINE_TRACED_DRAWING_H_
#define QVB_ENGINE_TRACED_DRAWING_H_

#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas.h"

namespace qvb {

// As DrawDiagram; `trace`, when not null, receives every text placement.
std::u16string DrawDiagramTraced(std::u16string_view body_text,
                                 std::vector<PlacedText>* trace);

}  // namespace qvb

#endif  // QVB_ENGINE_TRACED_DRAWING_H_
