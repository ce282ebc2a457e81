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
    case NodeKind::kIf:
      return "if(" + text(n->text) + ")" + Shape(n->children[0], body) +
             Shape(n->children[1], body);
    case NodeKind::kMulti:
      for (const Group& g : n->groups) {
        std::string labels;
        for (Span l : g.labels) labels += (labels.empty() ? "" : "|") + text(l);
        out += "{" + labels + ":" + Shape(g.body, body) + "}";
      }
      return "multi(" + text(n->text) + ")" + out;
    default:
      return "other";
  }
}

std::string Parsed(std::u16string_view body, int cap) {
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

TEST(Parser, ConditionalBranchesThatBalanceKeepTheirStructure) {
  struct Case {
    const char16_t* body;
    const char* shape;
  } kCases[] = {
      // The #else branch balances: its `if` is drawn as one.
      {u"#if A\nx; #else\nif (b) y; #endif\nz; }",
       "['#if A' 'x;' '#else' if(b)['y;'][] '#endif' 'z;']"},
      // So does an #if 0 branch, and each of an #elif chain.
      {u"#if 0\nwhile (a) f(); #elif B\ndo g(); while (b); #else\nh(); "
       u"#endif\n}",
       "['#if 0' loop(while (a))['f();'] '#elif B' other '#else' 'h();' "
       "'#endif']"},
      // Neither branch balances: the first shapes the code around it, the
      // other stays text.
      {u"#ifdef A\nif (a) { #else\nif (b) { #endif\nf(); } }",
       "['#ifdef A' if(a)['#else' 'if (b) {' '#endif' 'f();'][]]"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Parsed(c.body, kMaxNesting), c.shape);
  }
}

TEST(Parser, DirectivesBetweenElseAndIfKeepTheChain) {
  struct Case {
    const char16_t* body;
    const char* shape;
  } kCases[] = {
      // Directive lines stand in the label cell of the arm they precede.
      {u"if (a) x; else\n#endif\n#ifndef NO_Y\nif (b) y; else z; }",
       "[multi(if){a:['x;']}{#endif|#ifndef NO_Y|b:['y;']}{else:['z;']}]"},
      {u"if (a) x;\n#ifdef B\nelse if (b) y;\n#endif\nelse\n#endif\nz; "
       u"}",
       "[multi(if){a:['x;']}{#ifdef B|b:['y;']}{#endif|else|#endif:['z;']}]"},
      // A branch with structure of its own between two arms cannot stand
      // in a label cell: it closes the body before it.
      {u"if (a) x;\n#if 0\nif (q) w;\n#endif\nelse if (b) y; else z; }",
       "[multi(if){a:['x;' '#if 0' if(q)['w;'][] '#endif']}{b:['y;']}"
       "{else:['z;']}]"},
      // With two arms the directive lines go to the columns of the if.
      {u"if (a) x;\n#if B\nelse\n#endif\ny; }",
       "[if(a)['x;' '#if B']['#endif' 'y;']]"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Parsed(c.body, kMaxNesting), c.shape);
  }
}

}  // namespace
}  // namespace qvb
