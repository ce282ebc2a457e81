#include "pipeline/body_collector.h"

#include <string>

#include "gtest/gtest.h"
#include "pipeline/eerror.h"
#include "pipeline_fixture.h"

namespace qvb {
namespace {

// Collects one body from `after_brace`, the bytes after its opening brace.
struct Collected {
  std::string body_text;
  std::string rest;
};

Collected Collect(const std::string& after_brace) {
  std::string out;
  RunState state = MemoryRun(after_brace, &out);
  CollectFunctionBody(state);
  Collected c{state.body_text, ""};
  while (!state.source_file->AtEnd()) c.rest.push_back(state.source_file->Read());
  EXPECT_EQ(Flushed(state, out), "") << "a complete body writes nothing";
  return c;
}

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
  EXPECT_EQ(c.body_text,
            "int n = 0; while (s[n]) n++; #if TRACE\n"
            " printf(\"n  = %d\", n); #endif\n"
            " return n; }");
  EXPECT_EQ(c.body_text.size(), 81u);
  EXPECT_EQ(c.rest, "\r\nafter");
}

TEST(BodyCollectorTest, Cases) {
  struct Case {
    const char* name;
    std::string after_brace;
    std::string body_text;
  } cases[] = {
      {"only blanks and line ends", " \r\n\t \n}", "}"},
      {"nothing at all", "}", "}"},
      {"no space kept before a close brace that follows directly",
       "return n;}", "return n;}"},
      {"one space kept before the close brace", "return n;   }", "return n; }"},
      {"braces in strings do not count", "s = \"{\"; }", "s = \"{\"; }"},
      {"braces between apostrophes count in pairs",
       "if (c == '{' || c == '}') x(); }", "if (c == '{' || c == '}') x(); }"},
      {"a lone '}' closes the body early", "c = '}'; d(); }", "c = '}"},
      {"# between apostrophes is no directive", "c = '#';\nx; }",
       "c = '#'; x; }"},
      {"# in the middle of a line starts a directive", "a # b\nc; }",
       "a # b\nc; }"},
      {"double quote between apostrophes and after a backslash",
       "c = '\"'; t = \"x  y\";  }", "c = '\"'; t = \"x y\";  }"},
      {"escaped quote does not end the string", "s = \"a\\\"}\"; }",
       "s = \"a\\\"}\"; }"},
      {"string ending in an escaped backslash keeps the count odd",
       "s = \"a\\\\\"; } \"; }", "s = \"a\\\\\"; } \"; }"},
      {"line comment leaves nothing", "x = 1;// c\ny = 2; }", "x = 1;y = 2; }"},
      {"block comment leaves nothing", "a/*x*/b }", "ab }"},
      {"slash after the opener keeps the comment open", "/*/ b */c }", "c }"},
      {"directive continuation", "#define A \\\n  1\nx; }",
       "#define A 1\nx; }"},
      {"directive ending in a line comment", "#if A // c\nx;\ny; }",
       "#if A x;\ny; }"},
      {"LF-only and CR LF give the same text", "a;\r\n#if B\r\nc;\r\n}",
       "a; #if B\nc; }"},
      {"CR without LF loses the bytes through the next LF",
       "a;\rlost\nb; }", "a; b; }"},
      {"body beginning with a directive", "\n#if X\nf();\n#endif\n}",
       "#if X\nf(); #endif\n}"},
      {"tabs inside strings become spaces but keep their run",
       "s = \"a\t\tb\"; }", "s = \"a  b\"; }"},
      {"bytes 128-255 pass unchanged", "s = \"\xD6\xD0\xCE\xC4\"; }",
       "s = \"\xD6\xD0\xCE\xC4\"; }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Collect(c.after_brace).body_text, c.body_text) << c.name;
  }
}

TEST(BodyCollectorTest, UnterminatedBodiesWriteTheErrorLine) {
  const std::string cases[] = {
      "x = 1;\n",            // in code
      "s = \"open }\n",      // in a string literal
      "/* comment } ",       // in a block comment
      "#if A\n",             // in a directive
      "a; \x1A }",           // 0x1A ends the input
      "c = '\"",             // a read-ahead byte at the end
      "",                    // nothing at all
  };
  for (const std::string& source : cases) {
    std::string out;
    RunState state = MemoryRun(source, &out);
    state.body_text = "previous";
    EXPECT_THROW(CollectFunctionBody(state), Eerror) << source;
    EXPECT_EQ(Flushed(state, out), "\r\nFunction Syntax Error\r\n") << source;
    EXPECT_EQ(state.body_text, "previous") << source;
    EXPECT_TRUE(state.source_file->AtEnd()) << source;
  }
}

TEST(BodyCollectorTest, LastByteCloseBraceIsComplete) {
  Collected c = Collect("a;}");
  EXPECT_EQ(c.body_text, "a;}");
  EXPECT_EQ(c.rest, "");
}

TEST(BodyCollectorTest, LongBodiesAreCollectedWhole) {
  std::string statements;
  while (statements.size() < 500000) statements += "x = y + 1;   ";
  Collected c = Collect(statements + "}");
  std::string want;
  for (size_t i = 0; i < statements.size() / 13; ++i) want += "x = y + 1; ";
  EXPECT_EQ(c.body_text, want + "}");
}

}  // namespace
}  // namespace qvb
