#include "engine/parser.h"

#include <gtest/gtest.h>

#include <string>

#include "diagram_checks.h"

namespace qvb {
namespace {

// The tree in brackets: text rows quoted, compounds by kind.
std::string Shape(const Node* n, std::u16string_view body) {
  auto text = [&](Span s) {
    return std::string(body.begin() + s.begin, body.begin() + s.end);
  };
  std::string out;
  switch (n->kind) {
    case NodeKind::kText:
      return "'" + text(n->text) + "'";
    case NodeKind::kSequence:
      for (const Node* c : n->children) {
        out += (out.empty() ? "" : " ") + Shape(c, body);
      }
      return "[" + out + "]";
    case NodeKind::kHeaded:
      return "loop(" + text(n->text) + ")" + Shape(n->children[0], body);
    default:
      return "other";
  }
}

std::string Parsed(const std::u16string& body, int cap) {
  std::vector<Token> tokens = Tokenize(body);
  StatementTree tree = ParseBody(body, tokens, cap);
  return Shape(tree.root(), body);
}

TEST(Parser, BelowTheNestingCapTheRestBecomesTextRows) {
  std::u16string body = u"while (a) { while (b) { while (c) { x; y; } } } z; }";
  EXPECT_EQ(Parsed(body, kMaxNesting),
            "[loop(while (a))[loop(while (b))[loop(while (c))['x;' 'y;']]] "
            "'z;']");
  // Below depth 2 (each statement and each block is a level) the parser
  // stops building structure: the rest of that block comes back as rows,
  // its braces included, and parsing goes on after it.
  EXPECT_EQ(Parsed(body, 2),
            "[loop(while (a))[loop(while (b))['{' 'while (c) {' 'x;' 'y;' "
            "'} }']] 'z;']");
  EXPECT_EQ(Parsed(body, -1),
            "['while (a) {' 'while (b) {' 'while (c) {' 'x;' 'y;' '} } }' "
            "'z;']");
  EXPECT_EQ(Parsed(body, -2),
            "['while (a) { while (b) { while (c) { x; y; } } } z;']");
}

}  // namespace
}  // namespace qvb
