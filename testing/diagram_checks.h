// Checks of the answer contract and of the drawing that every diagram must
// pass, whatever body it was drawn from.
#ifndef QVB_TESTING_DIAGRAM_CHECKS_H_
#define QVB_TESTING_DIAGRAM_CHECKS_H_

#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas.h"
#include "protocol/byte_units.h"

namespace qvb {

// Returns an empty string when `diagram`, drawn from `body` with `trace`,
// passes, else a description of the first fault found:
// - rows of equal width; the top row only of 218, 196, 191, ending in the
//   first unit 191; at least three rows;
// - every unit outside the placed text is a blank or one of the eleven box
//   codes, and every arm of a box code meets an arm pointing back (so the
//   frame is closed);
// - each placed text shows its units exactly (blanks as spaces), no two
//   overlap, and no box line runs through one;
// - the body's units reach the diagram in order: placements of source text
//   follow one another through the body, and the non-blank units left out
//   are only block braces, `;`, the parentheses of conditions and the words
//   if, else and break.
std::string CheckDiagram(std::u16string_view body, std::u16string_view diagram,
                         const std::vector<PlacedText>& trace);

// Returns an empty string when no line break of the wrapping splits a
// character, else where it does: when the body's units 128-255 all form
// well-formed UTF-8, no sequence may be split; otherwise they are taken as
// GB2312, two to a character from the start of each run of them (so the
// check is for bodies whose text beyond ASCII is GB2312 only).
std::string CheckCharactersWhole(std::u16string_view body,
                                 const std::vector<PlacedText>& trace);

// The diagram as rows, one per line, for people to read: the lines' box
// codes as UTF-8 box characters, the units of placed text (per `trace`) as
// the bytes they stand for, so GB2312 or UTF-8 text stays itself.
std::string ToUtf8Rows(std::u16string_view diagram,
                       const std::vector<PlacedText>& trace);

}  // namespace qvb

#endif  // QVB_TESTING_DIAGRAM_CHECKS_H_
