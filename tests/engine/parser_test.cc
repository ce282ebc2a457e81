#include "engine/parser.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/diagram_engine.h"
#include "testing/diagram_checks.h"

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
        out += "{" + labels + ":" + Shape(g.body, body) +
               (g.falls_through ? " falls" : "") + "}";
      }
      return "multi(" + text(n->text) + ")" + out;
    default:
      return "other";
  }
}

std::string Parsed(std::u16string_view body, ParseDepth depth) {
  std::vector<Token> tokens = Tokenize(body);
  StatementTree tree = ParseBody(body, tokens, depth);
  return Shape(tree.root(), body);
}

TEST(Parser, BelowTheNestingCapTheRestBecomesTextRows) {
  std::u16string body = u"while (a) { while (b) { while (c) { x; y; } } } z; }";
  EXPECT_EQ(Parsed(body, ParseDepth::Nested(kMaxNesting)),
            "[loop(while (a))[loop(while (b))[loop(while (c))['x;' 'y;']]] "
            "'z;']");
  // Below depth 2 (each statement and each block is a level) the parser
  // stops building structure: the rest of that block comes back as rows,
  // its braces included, and parsing goes on after it.
  EXPECT_EQ(Parsed(body, ParseDepth::Nested(2)),
            "[loop(while (a))[loop(while (b))['{' 'while (c) {' 'x;' 'y;' "
            "'} }']] 'z;']");
  EXPECT_EQ(Parsed(body, ParseDepth::StatementsAsText()),
            "['while (a) {' 'while (b) {' 'while (c) {' 'x;' 'y;' '} } }' "
            "'z;']");
  EXPECT_EQ(Parsed(body, ParseDepth::WholeBodyAsText()),
            "['while (a) { while (b) { while (c) { x; y; } } } z;']");
  // A row keeps a `for` header whole: its `;` end no row.
  EXPECT_EQ(Parsed(u"for (i = 0; i < n; i++) { f(i); } }",
                   ParseDepth::StatementsAsText()),
            "['for (i = 0; i < n; i++) {' 'f(i);' '}']");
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
      // other stays text, in the condition cell as the header it is.
      {u"#ifdef A\nif (a) { #else\nif (b) { #endif\nf(); } }",
       "[if(#ifdef A\nif (a) { #else\nif (b) { #endif)['f();'][]]"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Parsed(c.body, ParseDepth::Nested(kMaxNesting)), c.shape);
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
      // An else clause under a conditional that closes after it: the
      // directives are the else column's, and the other branch's clause
      // is drawn there too, not after the if as if unconditional.
      {u"if (a) { x; }\n#ifndef W\nelse { y; }\n#endif\nz; }",
       "[if(a)['x;']['#ifndef W' 'y;' '#endif'] 'z;']"},
      {u"if (a) { x; }\n#ifdef X\nelse { p; }\n#else\nelse { q; }\n#endif\n"
       u"r; }",
       "[if(a)['x;']['#ifdef X' 'p;' '#else' 'else' 'q;' '#endif'] 'r;']"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Parsed(c.body, ParseDepth::Nested(kMaxNesting)), c.shape);
  }
}

TEST(Parser, FallThroughIsMeantOnlyWhenTheLastStatementSaysSo) {
  struct Case {
    const char* last;
    bool falls;
  } kCases[] = {
      {"x++;", true},
      {"no_fallthrough_count++;", true},
      {"log(\"fallthrough\");", true},
      {"[[fallthrough]];", false},
      {"[[ gnu::fallthrough ]];", false},
      {"__attribute__((fallthrough));", false},
      {"fallthrough;", false},
      {"FALLTHROUGH;", false},
      {"Q_FALLTHROUGH();", false},
      {"ZEND_FALLTHROUGH;", false},
      {"return 1;", false},
      // A last statement that cannot complete: an endless loop no break
      // leaves, a switch with a default whose every way out returns, a try
      // whose block and handlers all return, a do-while that returns. A
      // break or goto out of them (not an inner loop's or switch's break)
      // lets them complete.
      {"for (;;) { x(); }", false},
      {"while (1) { x(); }", false},
      {"for (;;) { if (a) break; }", true},
      {"for (;;) { if (a) goto out; }", true},
      {"while (true) { switch (q) { case 0: break; } }", false},
      {"while (1) { for (;;) { break; } }", false},
      {"switch (q) { case 0: return 1; default: return 2; }", false},
      {"switch (q) { case 0: return 1; }", true},
      {"switch (q) { case 0: break; default: return 2; }", true},
      {"switch (q) { case 0: if (a) break; return 1; default: return 2; }",
       true},
      {"try { return 1; } catch (E e) { return 2; }", false},
      {"try { return 1; } catch (E e) { log(); }", true},
      {"do { return 1; } while (0);", false},
      {"do { if (a) continue; return 1; } while (0);", true},
      {"while (x) { x(); }", true},
  };
  for (const Case& c : kCases) {
    const std::u16string body =
        Widen(std::string("switch (v) { case 1: ") + c.last + " case 2: y; }");
    const std::string shape = Parsed(body, ParseDepth::Nested(kMaxNesting));
    EXPECT_EQ(shape.find(" falls}") != std::string::npos, c.falls)
        << c.last << " " << shape;
  }
}

// Alternative loop and switch headers under a conditional share one cell,
// directives included, as an if's do; the body after them is the loop's.
TEST(Parser, AlternativeLoopAndSwitchHeadersShareOneCell) {
  struct Case {
    const char16_t* body;
    const char* shape;
  } kCases[] = {
      {u"\n#if A\nwhile (x > 0) {\n#else\nwhile (x > 1) {\n#endif\nx--; } "
       u"return x; }",
       "[loop(#if A\nwhile (x > 0) {\n#else\nwhile (x > 1) {\n#endif)['x--;'] "
       "'return x;']"},
      {u"\n#if A\nfor (;;)\n#else\nfor (i = 0; i < n; i++)\n#endif\n{ y(); "
       u"} }",
       "[loop(#if A\nfor (;;)\n#else\nfor (i = 0; i < n; i++)\n#endif)"
       "['y();']]"},
      {u"\n#ifdef W\nswitch (x) {\n#else\nswitch (x + 1) {\n#endif\ncase 1: "
       u"y(); break; default: z(); } }",
       "[multi(#ifdef W\nswitch (x) {\n#else\nswitch (x + 1) {\n#endif)"
       "{case 1::['y();']}{default::['z();']}]"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Parsed(c.body, ParseDepth::Nested(kMaxNesting)), c.shape);
  }
}

// In C, `try` may be a function or a macro; only `try {` (or `__try {`)
// opens a try block.
TEST(Parser, TryIsABlockOnlyBeforeItsBrace) {
  struct Case {
    const char* body;
    const char* shape;
  } kCases[] = {
      {"try(\"x\", 1); y; }", "['try(\"x\", 1);' 'y;']"},
      {"n = n % try(a); }", "['n = n % try(a);']"},
      {"try (a) b; }", "['try (a) b;']"},
      {"try { a; } catch (E e) { b; } }",
       "[loop(try)['a;'] loop(catch (E e))['b;']]"},
      {"x = 1; try { a; } catch (...) { } }",
       "['x = 1;' loop(try)['a;'] loop(catch (...))[]]"},
      {"__try { a; } __finally { b; } }",
       "[loop(__try)['a;'] loop(__finally)['b;']]"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Parsed(Widen(c.body), ParseDepth::Nested(kMaxNesting)), c.shape)
        << c.body;
  }
}

// Digraphs make the blocks their brackets make, and the diagram's text
// keeps them as written.
TEST(Parser, DigraphsAreTheBracketsTheySpell) {
  const std::u16string digraphs =
      u" int a<:2:> = <% 1, 2 %>;\n%:if 1\n if (x) <% a<:0:> = x; %> else "
      u"<% a<:1:> = x; %>\n%:endif\n while (a<:0:>) <% a<:0:>--; %>\n "
      u"return 0;\n%>";
  const std::u16string brackets =
      u" int a[2] = { 1, 2 };\n#if 1\n if (x) { a[0] = x; } else { a[1] = "
      u"x; }\n#endif\n while (a[0]) { a[0]--; }\n return 0;\n}";
  std::string shape = Shape(LayOutDiagram(digraphs, 100).tree.root(), digraphs);
  EXPECT_NE(shape.find("if(x)['a<:0:> = x;']"), std::string::npos) << shape;
  for (auto [digraph, bracket] :
       {std::pair<std::string, std::string>{"<%", "{"},
        {"%>", "}"},
        {"<:", "["},
        {":>", "]"},
        {"%:", "#"}}) {
    for (size_t at; (at = shape.find(digraph)) != std::string::npos;) {
      shape.replace(at, digraph.size(), bracket);
    }
  }
  EXPECT_EQ(shape, Shape(LayOutDiagram(brackets, 100).tree.root(), brackets));

  // In a body the line end before a directive is a blank: `%:` after code
  // on its line is a directive as `#` is there, not `%:` and an `else`
  // merged with what follows.
  const std::u16string after_code =
      u" x = 1; %:if A\n y = 1; %:else\n y = 2; %:endif\n return y;\n}";
  const std::u16string hashes =
      u" x = 1; #if A\n y = 1; #else\n y = 2; #endif\n return y;\n}";
  std::string spelt =
      Shape(LayOutDiagram(after_code, 100).tree.root(), after_code);
  for (size_t at; (at = spelt.find("%:")) != std::string::npos;) {
    spelt.replace(at, 2, "#");
  }
  EXPECT_EQ(spelt, Shape(LayOutDiagram(hashes, 100).tree.root(), hashes));
  EXPECT_EQ(spelt.find("'else"), std::string::npos) << spelt;
}

TEST(Keywords, OneTableAnswersEveryQuestion) {
  struct Case {
    const char* word;
    Keyword keyword;
    bool starts, heads, jumps;
  } kCases[] = {
      {"if", Keyword::kIf, true, true, false},
      {"else", Keyword::kElse, true, false, false},
      {"do", Keyword::kDo, true, true, false},
      {"switch", Keyword::kSwitch, true, true, false},
      {"default", Keyword::kDefault, true, false, false},
      {"break", Keyword::kBreak, true, false, true},
      {"throw", Keyword::kThrow, false, false, true},
      {"co_return", Keyword::kCoReturn, true, false, true},
      {"__try", Keyword::kMsTry, true, true, false},
      {"__finally", Keyword::kMsFinally, false, false, false},
      {"catch", Keyword::kCatch, false, false, false},
      {"iff", Keyword::kNone, false, false, false},
      {"co_returns", Keyword::kNone, false, false, false},
      {"Return", Keyword::kNone, false, false, false},
      {"i", Keyword::kNone, false, false, false},
  };
  for (const Case& c : kCases) {
    const Keyword k = KeywordOf(Widen(c.word));
    EXPECT_EQ(k, c.keyword) << c.word;
    EXPECT_EQ(StartsStatement(k), c.starts) << c.word;
    EXPECT_EQ(HeadsCompound(k), c.heads) << c.word;
    EXPECT_EQ(IsJumpKeyword(k), c.jumps) << c.word;
  }
}

}  // namespace
}  // namespace qvb
