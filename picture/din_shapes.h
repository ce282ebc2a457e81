// The statement tree as the standard draws it: an else-if chain, which the
// engine keeps as one multi-way element (as the text diagram shows it),
// becomes nested ifs, each else holding the next. Nodes made for that are
// owned here; the engine's tree is never changed.
#ifndef QVB_PICTURE_DIN_SHAPES_H_
#define QVB_PICTURE_DIN_SHAPES_H_

#include <string_view>
#include <unordered_map>

#include "engine/statement.h"

namespace qvb {

class DinShapes {
 public:
  // `body` is what the tree was parsed from, one unit per byte; it must
  // outlive this.
  explicit DinShapes(std::string_view body) : body_(body) {}
  DinShapes(const DinShapes&) = delete;
  DinShapes& operator=(const DinShapes&) = delete;

  // For an else-if chain, the nested ifs that stand for it (the same ones
  // each time); null for any other node.
  const Node* Staircase(const Node* n);

  // Whether `n` is an else-if chain (a multi-way element headed `if`).
  bool IsChain(const Node* n) const;

  // Whether `n` is a loop without a condition: `for (;;)`, `while (1)`,
  // `while (true)`, blanks anywhere.
  bool IsEndless(const Node* n) const;

  // Whether `label` is a switch's `default:` label.
  bool IsDefault(Span label) const;

 private:
  std::string_view Text(Span s) const;
  Node* ChainFrom(const Node* chain, size_t group);
  Node* Row(Span text);

  std::string_view body_;
  StatementTree made_;
  std::unordered_map<const Node*, const Node*> standing_for_;
};

}  // namespace qvb

#endif  // QVB_PICTURE_DIN_SHAPES_H_
