// The diagram engine: one normalised function body in, its Nassi-Shneiderman
// diagram out.
#ifndef QVB_ENGINE_DIAGRAM_ENGINE_H_
#define QVB_ENGINE_DIAGRAM_ENGINE_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas.h"
#include "engine/diagram_layout.h"
#include "engine/layout.h"

namespace qvb {

// The widths a diagram may be asked for; others are taken as the nearest.
inline constexpr int kMinDiagramWidth = 30;
inline constexpr int kMaxDiagramWidth = 1000;

// The most cells of a diagram drawn with structure: a body whose structure
// would need more is drawn with its deepest statements as text rows. A
// cell travels in at most two bytes of the service's answer (more only for
// the body's own < > & and CR, which its request carried escaped too), so
// a diagram of this size stays well inside the answer's 64 MiB.
inline constexpr int64_t kMaxStructuredCells = 24'000'000;

// Beyond this many units a body is drawn as one wrapped text straight away,
// in time and memory near its size. Its structure would not be readable
// anyway, and with structure the engine holds about 27 bytes per unit (its
// tokens and statement tree): this bounds one request's working memory to
// what the service's budget for conversions allows for.
inline constexpr size_t kMaxStructuredUnits = 6'000'000;

// How long the engine tries to draw a body with its structure before it
// draws it as one wrapped text, which takes time in proportion to the body.
// Each try is bounded by the cells it may fill (seconds at the largest
// body a request carries), so a body takes at most this, one more try and
// the text: well below the two minutes a proxy in front of the service
// waits for an answer, so that no body can hold a conversion thread for
// longer than its client waits.
inline constexpr std::chrono::milliseconds kDrawTimeLimit{20'000};

// `body_text` is a widened body as the client sends it: from the byte after
// the opening brace through the closing `}`, one line, an LF where each
// directive ended; units 128-255 are opaque text bytes. Returns the diagram:
// rows of equal width placed one after another, the top row only of the
// units 218, 196 and 191 and ending in the first unit 191, box codes as the
// units 179-218 of code page 437, the body's own text in the very units in
// which it came. `width` is the column budget, frame included (see
// Arrange). Never fails: what cannot be placed becomes a text row, and a
// body too large for memory a one-row note.
// `placements`, when given, receives where each piece of text went (its
// source units, or a label of the engine's own, and its cell), so that the
// diagram's text can be traced back to the body. `time_limit`: see
// kDrawTimeLimit; past it no further try with structure is begun.
std::u16string DrawDiagram(
    std::u16string_view body_text,
    std::vector<PlacedText>* placements = nullptr, int width = kWidthBudget,
    std::chrono::milliseconds time_limit = kDrawTimeLimit);

// The same diagram as DrawDiagram(body_text, &texts, width, time_limit),
// with the lines and blocks a picture is painted from. Never fails.
DiagramLayout LayOutDiagram(
    std::u16string_view body_text, int width = kWidthBudget,
    std::chrono::milliseconds time_limit = kDrawTimeLimit);

// The statement tree LayOutDiagram(body_text, width, time_limit) draws,
// arranged for `width`, without drawing it as text: for pictures that
// draw it in a form of their own, without the memory of the text's
// cells. A tree without a root when memory runs out.
StatementTree ArrangeDiagram(
    std::u16string_view body_text, int width = kWidthBudget,
    std::chrono::milliseconds time_limit = kDrawTimeLimit);

// A diagram of one row holding `note` in a frame, for what cannot be drawn
// (as the engine's own "(body too large to draw)").
std::u16string NoteDiagram(std::u16string_view note);

}  // namespace qvb

#endif  // QVB_ENGINE_DIAGRAM_ENGINE_H_
