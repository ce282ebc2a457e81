/*
 * Allocates the nodes of one tree from arrays it owns, handing out slots in order and adding a new
 * array when the last is full.
 */
#include "engine/statement.h"

#include <algorithm>

namespace qvb {
namespace {

constexpr size_t kFirstBlockNodes = 16;
// About 750 KB of nodes.
constexpr size_t kMaxBlockNodes = 4096;

}  // namespace

Node* StatementTree::Make(NodeKind kind) {
  // Sizes double from 16 up to 4096: 16, 32, …, 2048, 4096, 4096.
  if (blocks_.empty() || used_ == block_size_) {
    block_size_ = blocks_.empty() ? kFirstBlockNodes
                                  : std::min(block_size_ * 2, kMaxBlockNodes);
    blocks_.push_back(std::make_unique<Node[]>(block_size_));
    used_ = 0;
  }
  Node* node = &blocks_.back()[used_++];
  node->kind = kind;
  return node;
}

}  // namespace qvb
