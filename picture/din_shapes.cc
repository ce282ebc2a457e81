#include "picture/din_shapes.h"

#include <algorithm>
#include <string>

namespace qvb {
namespace {

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) > ' ') out += c;
  }
  return out;
}

}  // namespace

std::string_view DinShapes::Text(Span s) const {
  const size_t end = std::min<size_t>(s.end, body_.size());
  if (s.begin >= end) return {};
  return body_.substr(s.begin, end - s.begin);
}

bool DinShapes::IsChain(const Node* n) const {
  return n->kind == NodeKind::kMulti && Text(n->text) == "if";
}

bool DinShapes::IsEndless(const Node* n) const {
  if (n->kind != NodeKind::kHeaded) return false;
  const std::string head = WithoutBlanks(Text(n->text));
  return head == "for(;;)" || head == "while(1)" || head == "while(true)";
}

bool DinShapes::IsDefault(Span label) const {
  return WithoutBlanks(Text(label)).starts_with("default:");
}

Node* DinShapes::Row(Span text) {
  Node* row = made_.Make(NodeKind::kText);
  row->text = text;
  const std::string_view t = Text(text);
  row->is_directive = !t.empty() && t.front() == '#';
  return row;
}

// The chain's groups from `group` on as one if: the group's condition
// (the last of its labels; the rows before it stood between the previous
// arm and this one), its body in the then column and the rest of the chain
// in the else column. A final `else` group is that column's text itself.
Node* DinShapes::ChainFrom(const Node* chain, size_t group) {
  const Group& g = chain->groups[group];
  Node* n = made_.Make(NodeKind::kIf);
  n->text = g.labels.empty() ? Span{} : g.labels.back();
  n->children.push_back(g.body);
  Node* other = made_.Make(NodeKind::kSequence);
  if (group + 1 < chain->groups.size()) {
    const Group& next = chain->groups[group + 1];
    const bool final_else =
        group + 2 == chain->groups.size() &&
        std::any_of(next.labels.begin(), next.labels.end(),
                    [&](Span s) { return Text(s) == "else"; });
    if (final_else) {
      // What stood around the `else` keyword, then its body.
      for (Span label : next.labels) {
        if (Text(label) != "else") other->children.push_back(Row(label));
      }
      other->children.insert(other->children.end(), next.body->children.begin(),
                             next.body->children.end());
    } else {
      for (size_t i = 0; i + 1 < next.labels.size(); ++i) {
        other->children.push_back(Row(next.labels[i]));
      }
      other->children.push_back(ChainFrom(chain, group + 1));
    }
  }
  n->children.push_back(other);
  return n;
}

const Node* DinShapes::Staircase(const Node* n) {
  if (!IsChain(n) || n->groups.empty()) return nullptr;
  auto found = standing_for_.find(n);
  if (found != standing_for_.end()) return found->second;
  const Node* made = ChainFrom(n, 0);
  standing_for_.emplace(n, made);
  return made;
}

}  // namespace qvb
