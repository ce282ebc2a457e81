// The diagram engine under fuzzing.
#ifndef QVB_FUZZ_DIAGRAM_TARGET_H_
#define QVB_FUZZ_DIAGRAM_TARGET_H_

#include <string>
#include <string_view>

namespace qvb {

// Draws `input` as a body and checks the answer. The input is the bytes of
// a body widened one to one, as the client sends them; an input that
// starts with FF FE is instead the UTF-16LE units after those two bytes
// (an odd last byte dropped), as a request through the server may carry
// any unit. Checks, beyond ending at all:
// - the answer is not the engine's last resort for exhausted memory;
// - it is a well-formed diagram holding every text unit of the body in
//   order, with only structure left out (CheckDiagram);
// - DrawDiagram gives the same answer with and without placements;
// - no line break splits a UTF-8 or GBK character, for bodies whose
//   character set the engine and the check agree on.
std::string CheckDrawDiagram(std::string_view input);

}  // namespace qvb

#endif  // QVB_FUZZ_DIAGRAM_TARGET_H_
