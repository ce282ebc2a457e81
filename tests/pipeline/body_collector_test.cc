/*
 * Tests CollectFunctionBody, which reads a function body from a SourceLexer that stands on its
 * opening brace. It returns the raw bytes through the matching close brace, a normalised
 * body_text, whether the body closed, and the preprocessor conditionals that reach outside it. The
 * Collect helper prefixes the brace, runs the collector and checks NormaliseBody of the raw bytes
 * against body_text, so both paths are tested on every input. The cases cover literals, comments,
 * directives, line ends, function try blocks, unclosed bodies, conditional branches and very long
 * bodies.
 */
#include "pipeline/body_collector.h"

#include <string>

#include "gtest/gtest.h"

namespace qvb {
namespace {

// Collects one body from `after_brace`, the bytes after its opening brace.
struct Collected {
  // The collector's result for one input; per the note in Collect, its views point into Collect's
  // static buffer.
  CollectedBody body;
  // The bytes the lexer had not consumed, starting just after the close brace; empty when the body
  // never closed.
  std::string rest;
};

Collected Collect(const std::string& after_brace) {
  const std::string text = "{" + after_brace;
  // Static so that the views in the result outlive the call; each call overwrites it, so a
  // Collected is only good until the next Collect.
  static std::string keep;  // the views of the result point into it
  keep = text;
  SourceLexer lexer(keep, 1, /*line_has_code=*/true);
  // In the worked example the lexer stops just after the '}', leaving "\r\nafter".
  Collected c{CollectFunctionBody(lexer), keep.substr(lexer.position())};
  // Only closed bodies are compared, because an unclosed body has an empty body_text while raw
  // keeps every byte.
  if (c.body.closed) {
    EXPECT_EQ(NormaliseBody(c.body.raw), c.body.body_text)
        << "collecting and normalising agree";
  }
  return c;
}

// The leading line end is dropped, the comments leave nothing or a single space, runs of blanks
// shrink to one, and directive lines keep a "\n" end. Blanks inside the string literal stay whole.
TEST(BodyCollectorTest, WorkedExample) {
  // The source after the scanner has read "int count(char *s)" and "{".
  const std::string source =
      "\r\n"
      "\tint n = 0;   // count\r\n"
      "\t/* walk */ while (s[n])  n++;\r\n"
      "#if TRACE\r\n"
      "\tprintf(\"n  = %d\", n);\r\n"
      "#endif\r\n"
      "\treturn n;\r\n"
      "}\r\n"
      "after";
  Collected c = Collect(source);
  ASSERT_TRUE(c.body.closed);
  EXPECT_EQ(c.body.body_text,
            "int n = 0; while (s[n]) n++; #if TRACE\n"
            " printf(\"n  = %d\", n); #endif\n"
            " return n; }");
  // 81 = 39 + 30 + 12, the bytes of the three lines, the two "\n" included.
  EXPECT_EQ(c.body.body_text.size(), 81u);
  // raw runs from just after the opening brace through the matching '}', with CR LF pairs and
  // comments intact.
  EXPECT_EQ(c.body.raw, source.substr(0, source.find("}\r\n") + 1));
  EXPECT_EQ(c.rest, "\r\nafter");
}

// Each case goes through Collect, so it also checks that NormaliseBody agrees.
TEST(BodyCollectorTest, Cases) {
  struct Case {
    const char* name;
    std::string after_brace;
    std::string body_text;
  } cases[] = {
      {"only blanks and line ends", " \r\n\t \n}", "}"},
      {"nothing at all", "}", "}"},
      {"no space kept before a close brace that follows directly", "return n;}",
       "return n;}"},
      {"one space kept before the close brace", "return n;   }", "return n; }"},
      {"braces in strings do not count", "s = \"{\"; }", "s = \"{\"; }"},
      {"braces in character literals do not count",
       "if (c == '{' || c == '}') x(); }", "if (c == '{' || c == '}') x(); }"},
      {"a lone '}' does not end the body", "c = '}'; d(); }",
       "c = '}'; d(); }"},
      {"case '}' does not end the body",
       "switch (c) { case '}': return 1; } return 0; }",
       "switch (c) { case '}': return 1; } return 0; }"},
      {"# in a character literal is no directive", "c = '#';\nx; }",
       "c = '#'; x; }"},
      {"# after code on its line is no directive", "a # b\nc; }", "a # b c; }"},
      {"quotes in character literals; blanks in literals stay whole",
       "c = '\"'; t = \"x  y\"; u = '\\''; v = '  ';  }",
       "c = '\"'; t = \"x  y\"; u = '\\''; v = '  '; }"},
      {"escaped quote does not end the string", "s = \"a\\\"}\"; }",
       "s = \"a\\\"}\"; }"},
      {"a string ending in an escaped backslash ends there",
       "s = \"a\\\\\"; } \"; }", "s = \"a\\\\\"; }"},
      {"a stray quote costs the rest of its line, whose end stays",
       "puts(\"x);\n  y(); }", "puts(\"x);\n y(); }"},
      {"a stray apostrophe likewise", "c = 'x;\n  y(); }", "c = 'x;\n y(); }"},
      {"a closed literal before a line end joins the lines",
       "s = \"a\\\\\";\n  y(); }", "s = \"a\\\\\"; y(); }"},
      {"digit separators", "n = 1'000'000; }", "n = 1'000'000; }"},
      {"raw string with braces and a line end", "s = R\"(}\n  {)\"; }",
       "s = R\"(}   {)\"; }"},
      {"line comment keeps its line end", "x = 1;// c\ny = 2; }",
       "x = 1; y = 2; }"},
      {"block comment between names leaves a space", "a/*x*/b (/*y*/c) }",
       "a b (c) }"},
      {"slash after the opener keeps the comment open", "/*/ b */c }", "c }"},
      {"directive continuation", "\n#define A \\\n  1\nx; }",
       "#define A 1\nx; }"},
      {"directive ending in a line comment ends at its line end",
       "\n#endif // A\nx;\ny; }", "#endif \nx; y; }"},
      {"directive with a comment over lines", "\n#define A 1 /* a\nb */\nx; }",
       "#define A 1 \nx; }"},
      {"no directive on the brace's own line", "#define A\nx; }",
       "#define A x; }"},
      {"LF-only and CR LF give the same text", "a;\r\n#if B\r\nc;\r\n}",
       "a; #if B\nc; }"},
      {"a lone CR is a line end", "a;\rkept\nb; }", "a; kept b; }"},
      {"body beginning with a directive", "\n#if X\nf();\n#endif\n}",
       "#if X\nf(); #endif\n}"},
      {"tabs inside strings become spaces but keep their run",
       "s = \"a\t\tb\"; }", "s = \"a  b\"; }"},
      {"bytes 128-255 pass unchanged", "s = \"\xD6\xD0\xCE\xC4\"; }",
       "s = \"\xD6\xD0\xCE\xC4\"; }"},
  };
  for (const Case& c : cases) {
    Collected got = Collect(c.after_brace);
    EXPECT_TRUE(got.body.closed) << c.name;
    EXPECT_EQ(got.body.body_text, c.body_text) << c.name;
  }
}

// With the second argument true, the collector reads on past the close brace through each catch
// handler that follows. body_text wraps the whole in "try { ... }" plus a final "}", and
// NormaliseFunctionTryBody of raw gives the same text.
TEST(BodyCollectorTest, FunctionTryBlocksReadOnThroughTheirHandlers) {
  struct Case {
    const char* name;
    std::string after_brace;
    std::string raw;
    std::string body_text;
  } cases[] = {
      {"one handler", " a(); } catch (...) { b(); } int g();",
       " a(); } catch (...) { b(); }", "try { a(); } catch (...) { b(); } }"},
      {"handlers over lines, comments between",
       "\n  a();\n}\n// log it\ncatch (E& e) /* e */ {\n  b(e);\n}\n"
       "catch (...)\n{\n  throw;\n}\nint g();",
       "\n  a();\n}\n// log it\ncatch (E& e) /* e */ {\n  b(e);\n}\n"
       "catch (...)\n{\n  throw;\n}",
       "try { a(); } catch (E& e) { b(e); } catch (...) { throw; } }"},
      {"a name that only begins with catch is no handler",
       " a(); } catch_all(); ", " a(); }", "try { a(); } }"},
      {"no handler at all", " a(); }\n#if X\n", " a(); }", "try { a(); } }"},
      {"a directive before a handler ends them", " a(); }\n#if X\ncatch",
       " a(); }", "try { a(); } }"},
      {"a handler's braces count as the body's do",
       " a(); } catch (...) { if (x) { y(); } }",
       " a(); } catch (...) { if (x) { y(); } }",
       "try { a(); } catch (...) { if (x) { y(); } } }"},
  };
  for (const Case& c : cases) {
    const std::string keep = "{" + c.after_brace;
    SourceLexer lexer(keep, 1, /*line_has_code=*/true);
    const CollectedBody body = CollectFunctionBody(lexer, true);
    EXPECT_TRUE(body.closed) << c.name;
    EXPECT_EQ(body.raw, c.raw) << c.name;
    EXPECT_EQ(body.body_text, c.body_text) << c.name;
    EXPECT_EQ(NormaliseFunctionTryBody(body.raw), c.body_text) << c.name;
    // The 1 is the opening brace, which precedes raw in keep; the lexer stops right after the last
    // handler.
    EXPECT_EQ(lexer.position(), 1 + c.raw.size()) << c.name;
  }

  // A handler that never closes leaves the body open, every byte kept.
  const std::string open = "{ a(); } catch (...) { b(); ";
  SourceLexer lexer(open, 1, /*line_has_code=*/true);
  const CollectedBody body = CollectFunctionBody(lexer, true);
  // A handler left open leaves the whole body open, exactly like a plain body with no close brace.
  EXPECT_FALSE(body.closed);
  EXPECT_EQ(body.raw, open.substr(1));
  EXPECT_EQ(body.body_text, "");

  // What the added words come from, for the lines of a picture's source.
  std::vector<size_t> origins;
  // origins gets, for each output byte, the index of the input byte it came from.
  const std::string text = NormaliseFunctionTryBody("x; }", &origins);
  EXPECT_EQ(text, "try { x; } }");
  // Traced: the added "try { " and the "x" map to 0, ';' to 1, ' ' to 2, and the original '}'
  // together with the added " }" all map to 3.
  EXPECT_EQ(origins, (std::vector<size_t>{0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3}));
  EXPECT_EQ(NormaliseFunctionTryBody(""), "");
}

// Each input ends in a different lexer state: code, a stray string, a block comment, a directive,
// a raw string, or nothing at all. In each, the lexer consumes everything and raw keeps it all.
TEST(BodyCollectorTest, UnclosedBodiesKeepEveryByte) {
  const std::string cases[] = {
      "x = 1;\n",        // in code
      "s = \"open }\n",  // a stray quote
      "/* comment } ",   // in a block comment
      "#if A\n",         // in a directive
      "R\"(raw } ",      // in a raw string
      "",                // nothing at all
  };
  for (const std::string& source : cases) {
    Collected c = Collect(source);
    EXPECT_FALSE(c.body.closed) << source;
    EXPECT_EQ(c.body.raw, source);
    EXPECT_EQ(c.body.body_text, "") << source;
    EXPECT_EQ(c.rest, "") << source;
  }
}

// When the branches of a conditional open braces differently, only one branch counts towards the
// depth. The cases show it is the first branch, except that "#if 0" gives way to its "#else". In
// each case the counted branch opens one brace, so the second "}" ends the body.
TEST(BodyCollectorTest, OnlyTheTakenBranchCounts) {
  struct Case {
    const char* name;
    std::string after_brace;
    std::string raw;
  } cases[] = {
      {"branches that open the same block differently",
       "\n#if A\nif (a) {\n#elif B\nif (b) {\n#else\nif (c) {\n#endif\nx;\n}\n}"
       "tail",
       "\n#if A\nif (a) {\n#elif B\nif (b) {\n#else\nif (c) "
       "{\n#endif\nx;\n}\n}"},
      {"#if 0 does not count, its #else does",
       "\n#if 0\n{ {\n#else\n{\n#endif\n}\n}tail",
       "\n#if 0\n{ {\n#else\n{\n#endif\n}\n}"},
      {"nested conditionals",
       "\n#if A\n#if B\n{\n#else\n{ {\n#endif\n#else\n{ { {\n#endif\n}\n}tail",
       "\n#if A\n#if B\n{\n#else\n{ {\n#endif\n#else\n{ { {\n#endif\n}\n}"},
  };
  for (const Case& c : cases) {
    Collected got = Collect(c.after_brace);
    EXPECT_TRUE(got.body.closed) << c.name;
    EXPECT_EQ(got.body.raw, c.raw) << c.name;
    // These conditionals open and close inside the body, so none is reported as outer.
    EXPECT_EQ(got.body.conditionals.outer.size(), 0u) << c.name;
  }

  // A branch of a conditional opened before the body: the rest of that
  // conditional does not count, and the scanner hears of it.
  Collected header_variants =
      Collect("\n#else\nint f(int a, int b) {\n#endif\n  return a;\n}\nx");
  EXPECT_TRUE(header_variants.body.closed);
  EXPECT_EQ(header_variants.rest, "\nx");
  EXPECT_EQ(
      header_variants.body.conditionals.outer,
      (std::vector<Conditional>{Conditional::kElse, Conditional::kEndif}));

  // "#ifdef A" opens inside the body and is still open at the close brace, so left_open counts 1.
  Collected left_open = Collect("\n#ifdef A\n  a();\n}\n#else\n");
  EXPECT_TRUE(left_open.body.closed);
  EXPECT_EQ(left_open.body.conditionals.left_open, 1);
}

// Each 13-byte "x = y + 1;   " shrinks to the 11-byte "x = y + 1; ", and statements.size() / 13 is
// the number of repetitions.
TEST(BodyCollectorTest, LongBodiesAreCollectedWhole) {
  std::string statements;
  while (statements.size() < 500000) statements += "x = y + 1;   ";
  Collected c = Collect(statements + "}");
  std::string want;
  for (size_t i = 0; i < statements.size() / 13; ++i) want += "x = y + 1; ";
  EXPECT_EQ(c.body.body_text, want + "}");
}

}  // namespace
}  // namespace qvb
