// Builds the element of an `if` with its `else if` arms and final `else`,
// once the parser has read them: a multi-way element for three arms or
// more, else an if element (an `else if` nested in the else column).
#ifndef QVB_ENGINE_IF_CHAIN_H_
#define QVB_ENGINE_IF_CHAIN_H_

#include <vector>

#include "engine/statement.h"

namespace qvb {

// One arm as read: for all but the first, `before` holds the rows of what
// stood between the previous arm's body and `else` (directive lines, other
// branches), `after` those between `else` and the arm's `if` or body. Both
// are kSequence nodes, or null when nothing stood there; the first arm has
// neither.
struct ChainArm {
  Span label;  // the condition, or `else` for a final else
  Node* body = nullptr;
  Node* before = nullptr;
  Node* after = nullptr;
};

// Appends the element of `arms` (the last one a final `else` when
// `final_else`) to `seq`. `first_if` is the keyword shown atop a multi-way
// element. What stood between arms goes to the label cell of the arm it
// precedes when it is rows of text only, else to the bodies around it, so
// that the body's text stays in order.
void AddIfChain(StatementTree& tree, Node* seq, Span first_if,
                const std::vector<ChainArm>& arms, bool final_else);

}  // namespace qvb

#endif  // QVB_ENGINE_IF_CHAIN_H_
