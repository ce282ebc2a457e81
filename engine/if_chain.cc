/*
 * Turns the arms of an if chain into one element of the statement tree. With three arms or more,
 * AddIfChain builds a kMulti element with one group per arm; with fewer, it builds a kIf whose
 * else column holds either the final else body or a nested kIf. Rows that stood between arms go
 * into the label cell when they are all text rows, otherwise into the bodies next to them. A null
 * gap counts as empty throughout.
 */
#include "engine/if_chain.h"

#include <cstddef>

namespace qvb {
namespace {

// A null sequence has no rows, so an arm without a gap takes the label-cell path.
bool TextOnly(const Node* seq) {
  if (seq == nullptr) return true;
  for (const Node* c : seq->children) {
    if (c->kind != NodeKind::kText) return false;
  }
  return true;
}

void Append(Node* seq, const Node* gap) {
  if (gap == nullptr) return;
  seq->children.insert(seq->children.end(), gap->children.begin(),
                       gap->children.end());
}

void Prepend(Node* seq, const Node* gap) {
  if (gap == nullptr) return;
  seq->children.insert(seq->children.begin(), gap->children.begin(),
                       gap->children.end());
}

void AddLabels(const Node* gap, std::vector<Span>* labels) {
  if (gap == nullptr) return;
  for (const Node* c : gap->children) labels->push_back(c->text);
}

Node* MultiWay(StatementTree& tree, Span first_if,
               const std::vector<ChainArm>& arms, bool final_else) {
  Node* n = tree.Make(NodeKind::kMulti);
  n->text = first_if;
  for (std::size_t i = 0; i < arms.size(); ++i) {
    const ChainArm& arm = arms[i];
    Group g{{}, arm.body};
    bool last_else = final_else && i + 1 == arms.size();
    if (i == 0) {
      g.labels.push_back(arm.label);
    } else if (TextOnly(arm.before) && TextOnly(arm.after)) {
      AddLabels(arm.before, &g.labels);
      // In the text, a final else's keyword comes before its `after` rows, while an else-if's
      // condition comes after them, so the labels keep the body's order.
      if (last_else) g.labels.push_back(arm.label);
      AddLabels(arm.after, &g.labels);
      if (!last_else) g.labels.push_back(arm.label);
    } else {
      // Rows with structure of their own cannot stand in a label cell:
      // what came before `else` closes the previous body, what came after
      // it opens the else body (for an `else if`, the `if` is the label,
      // so all of it closes the previous body).
      Node* previous = n->groups.back().body;
      Append(previous, arm.before);
      if (last_else) {
        Prepend(arm.body, arm.after);
      } else {
        Append(previous, arm.after);
      }
      g.labels.push_back(arm.label);
    }
    n->groups.push_back(g);
  }
  return n;
}

}  // namespace

void AddIfChain(StatementTree& tree, Node* seq, Span first_if,
                const std::vector<ChainArm>& arms, bool final_else) {
  // For example, `if` / `else if` / `else` is three arms, so it becomes a multi-way element.
  if (arms.size() >= 3) {
    seq->children.push_back(MultiWay(tree, first_if, arms, final_else));
    return;
  }
  Node* n = tree.Make(NodeKind::kIf);
  n->text = arms[0].label;
  n->children.push_back(arms[0].body);
  Node* other;
  // A lone `if` gets an empty else column.
  if (arms.size() == 1) {
    other = tree.Make(NodeKind::kSequence);
  } else {
    // The second arm's `before` rows close the first body, just as in the multi-way case.
    Append(arms[0].body, arms[1].before);
    if (final_else) {
      other = arms[1].body;
      Prepend(other, arms[1].after);
    } else {
      other = tree.Make(NodeKind::kSequence);
      Append(other, arms[1].after);
      Node* inner = tree.Make(NodeKind::kIf);
      inner->text = arms[1].label;
      // The nested if's empty second child is its empty else column.
      inner->children = {arms[1].body, tree.Make(NodeKind::kSequence)};
      other->children.push_back(inner);
    }
  }
  n->children.push_back(other);
  seq->children.push_back(n);
}

}  // namespace qvb
