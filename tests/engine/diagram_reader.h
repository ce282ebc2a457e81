// Reads a drawn text diagram back into the shape of its elements, from the
// box-drawing characters alone, so that tests can compare what a diagram
// shows with the statements that were drawn. It knows nothing of the
// engine's tree: it sees only what a reader of the diagram sees.
#ifndef QVB_TESTS_ENGINE_DIAGRAM_READER_H_
#define QVB_TESTS_ENGINE_DIAGRAM_READER_H_

#include <string>
#include <string_view>

namespace qvb {

// `diagram` as DrawDiagram returns it (rows of equal width, box characters
// as code page 437 units). Returns the elements of the frame as a
// sequence: elements joined by `,`, each one of
//   t            a row of text (one or more lines between two rules)
//   I(seq|seq)   an if: condition with T and F, then and else columns
//   L(seq)       a loop, macro block or try: header, body behind a bar
//   D(seq)       a do-while: `do` row, body behind a bar, closing rows
//   M(G(seq),..) a switch or chain: header, then one G per group of label
//                cell and body; `Gf` when the body ends in the
//                "(falls through)" note
//   N[seq][seq]  a statement whose cell holds framed diagrams of their own
//                (a lambda's body, a local class's member function), one
//                [seq] for each, in order
// An empty sequence is empty text. Returns "?" plus a reason when the
// boxes do not read as any of these.
std::string ReadStructure(std::u16string_view diagram);

}  // namespace qvb

#endif  // QVB_TESTS_ENGINE_DIAGRAM_READER_H_
