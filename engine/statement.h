// The statement tree the parser builds and the layout draws. Text is never
// copied: every piece is a span of the body, so what the diagram shows is
// the body's own units.
#ifndef QVB_ENGINE_STATEMENT_H_
#define QVB_ENGINE_STATEMENT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qvb {

struct Span {
  uint32_t begin = 0;
  uint32_t end = 0;
  bool empty() const { return begin >= end; }
};

enum class NodeKind : uint8_t {
  kText,      // one row of text: a simple statement, label, directive...
  kSequence,  // children stacked, a line between each two
  kIf,        // condition row with T and F, then and else side by side
  kMulti,     // header row, then groups of label cell + body (switch, chains)
  kHeaded,    // header row, body behind a left bar (loops, macros, try)
  kDoWhile,   // `do` row, body behind a left bar, closing row below
  kNested,    // a statement holding bodies of their own (lambdas, member
              // functions of a local class): its text in rows, each body
              // a framed diagram in the cell where it stands
};

struct Node;

// The number of levels of narrowness the layout knows.
inline constexpr int kWidthLevels = 11;

// One row group of a kMulti node: labels in the left cell (case labels, or
// one condition / `else` of a chain), the body on the right.
struct Group {
  std::vector<Span> labels;
  Node* body = nullptr;  // a kSequence
  bool falls_through = false;
  // Its body ended in a `break;` that was taken off (it goes without
  // saying in a picture), so that the switch is known to be left by it.
  bool breaks = false;
};

struct Node {
  NodeKind kind = NodeKind::kText;
  Span text;  // kText: the row; kIf: condition; kMulti, kHeaded: header;
              // kDoWhile: the `do`
  Span tail;  // kDoWhile: `while (...);`
  // kNested: `text` runs from the statement's start through the first
  // body's `{`; after[i] from body i's `}` through the next body's `{`, or
  // through the statement's end.
  std::vector<Span> after;
  bool is_jump = false;  // kText, kNested: break, continue, return, goto, throw
  bool is_break = false;      // kText: exactly `break;`
  bool is_directive = false;  // kText: a preprocessor line
  bool is_raw = false;        // kText: text the parser gave no structure
  bool untaken = false;       // from a branch of a conditional a compiler would
                              // not take: shown, but it does not run
  std::vector<Node*> children;  // kSequence: items; kIf: then, else;
                                // kHeaded, kDoWhile: body; kNested: bodies
  std::vector<Group> groups;    // kMulti

  // Filled in by the layout. Minimum widths come by level of narrowness,
  // from the most generous (see layout.cc).
  int min_width[kWidthLevels] = {};
  int pref_width = 0;
  int rows = 0;        // rows at the preferred width: about the fewest it takes
  int units = 0;       // units of text inside, the work of arranging it
  int width = 0;       // interior width given
  int height = 0;      // interior rows needed at that width
  int split = 0;       // kIf: width of the then column; kMulti: of the labels
  int label_pref = 0;  // kMulti
  int body_pref = 0;   // kMulti
};

// Owns the nodes of one diagram; pointers stay valid while it lives and
// when it moves. A copy would point into its original, so there is none.
class StatementTree {
 public:
  StatementTree() = default;
  StatementTree(const StatementTree&) = delete;
  StatementTree& operator=(const StatementTree&) = delete;
  StatementTree(StatementTree&&) = default;
  StatementTree& operator=(StatementTree&&) = default;

  // A new node of `kind`, owned by the tree.
  Node* Make(NodeKind kind);
  Node* root() const { return root_; }
  void set_root(Node* root) { root_ = root; }

 private:
  // Nodes live in blocks that double in size up to a bound: a small body
  // costs one small block, and a large body's blocks are each big enough to
  // be mapped from the system and given back whole when the tree goes,
  // whichever thread frees it.
  std::vector<std::unique_ptr<Node[]>> blocks_;
  size_t block_size_ = 0;  // of the last block
  size_t used_ = 0;        // of the last block
  Node* root_ = nullptr;
};

}  // namespace qvb

#endif  // QVB_ENGINE_STATEMENT_H_
