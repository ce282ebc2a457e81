#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "engine/statement.h"

namespace qvb {
namespace {

// A large body's nodes fill many blocks: every node handed out stays where
// it is, whole and distinct, while more are made and when the tree moves.
TEST(StatementTreeTest, NodesStayPutAcrossBlocksAndMoves) {
  constexpr int kNodes = 20'000;
  StatementTree tree;
  std::vector<Node*> made;
  for (int i = 0; i < kNodes; ++i) {
    Node* n = tree.Make(i % 2 ? NodeKind::kText : NodeKind::kSequence);
    n->text = {static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1)};
    if (!made.empty()) made.back()->children.push_back(n);
    made.push_back(n);
  }
  tree.set_root(made.front());
  StatementTree moved = std::move(tree);
  EXPECT_EQ(moved.root(), made.front());
  EXPECT_EQ(std::set<Node*>(made.begin(), made.end()).size(), made.size());
  for (int i = 0; i < kNodes; ++i) {
    const Node* n = made[i];
    ASSERT_EQ(n->kind, i % 2 ? NodeKind::kText : NodeKind::kSequence) << i;
    ASSERT_EQ(n->text.begin, static_cast<uint32_t>(i)) << i;
    if (i + 1 < kNodes) {
      ASSERT_EQ(n->children, std::vector<Node*>{made[i + 1]}) << i;
    }
  }
  // The tree moved from is empty and makes nodes afresh.
  Node* fresh = tree.Make(NodeKind::kIf);
  EXPECT_EQ(fresh->kind, NodeKind::kIf);
  EXPECT_TRUE(fresh->children.empty());
}

}  // namespace
}  // namespace qvb
