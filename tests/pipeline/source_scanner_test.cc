#include "pipeline/source_scanner.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pipeline_fixture.h"

namespace qvb {
namespace {

// Scans `source` once: what was written, whether the input ended, and what
// the body collector would read next.
struct ScanResult {
  std::string written;
  bool at_end;
  std::string rest;
};

ScanResult ScanOnce(const std::string& source) {
  std::string out;
  RunState state = MemoryRun(source, &out);
  ScanToFunction(state);
  ScanResult r{Flushed(state, out), state.at_end, ""};
  while (!state.source_file->AtEnd()) r.rest.push_back(state.source_file->Read());
  return r;
}

TEST(SourceScannerTest, Cases) {
  struct Case {
    const char* name;
    std::string source;
    std::string written;
    bool at_end;
    std::string rest;
  } cases[] = {
      {"empty source", "", "", true, ""},
      {"last line without line end", "int a;\nint b;", "int a;\r\nint b;", true,
       ""},
      {"LF becomes CR LF", "a\nb\n", "a\r\nb\r\n", true, ""},
      {"trailing blanks of ordinary lines stay", "a  \t\n", "a  \t\r\n", true,
       ""},
      {"CR followed by other bytes drops them through the LF",
       "a\rlost\nb\n", "a\r\nb\r\n", true, ""},
      {"0x1A ends the input", "a\nb\x1A" "c\n", "a\r\nb", true, ""},
      {"header with brace on its line", "int f(void)  {x}", "int f(void)\r\n",
       false, "x}"},
      {"header with brace on the next line", "int f(void)\n{ x }",
       "int f(void)\r\n", false, " x }"},
      {"header split over lines", "int\nf(int a,\n  int b) {}",
       "int\r\nf(int a,\r\n  int b)\r\n", false, "}"},
      {"comment between ) and { writes no line end",
       "int f(void) /* x */ {}", "int f(void) /* x */", false, "}"},
      {"prototype is no body", "int f(int);\n{a}", "int f(int);\r\n{a}", true,
       ""},
      {"initialiser is no body", "int a[] = {1, 2};\n", "int a[] = {1, 2};\r\n",
       true, ""},
      {"old-style parameters hide the body", "int f(a) int a; { }\n",
       "int f(a) int a; { }\r\n", true, ""},
      {"functions inside a block at file level are not recognised",
       "namespace n {\nint f() { }\n}\nint g() {}",
       "namespace n {\r\nint f() { }\r\n}\r\nint g()\r\n", false, "}"},
      {"a second parenthesis pair sets the header again", "f(a) (b) {x}",
       "f(a) (b)\r\n", false, "x}"},
      {"a ( that leaves the depth non-zero clears the header",
       "f(a)))(( {x}\n", "f(a)))(( {x}\r\n", true, ""},
      {"( from -1 to 0 keeps the header", "f(a)) ( {}", "f(a)) (\r\n", false,
       "}"},
      {"brackets in string literals count", "char *s = \")\"; int f() {}",
       "char *s = \")\"; int f() {}", true, ""},
      {"line comment copied to the line end", "int x; // f() {\nint y;\n",
       "int x; // f() {\r\nint y;\r\n", true, ""},
      {"line comment on the last line", "// end", "// end", true, ""},
      {"line comment ending in CR", "// a\rb\nc", "// a\r\nc", true, ""},
      {"block comment over lines with CR LF and CR",
       "/* a\r\nb\rXc */x\n", "/* a\r\nb\r\nc */x\r\n", true, ""},
      {"block comment hides brackets", "/* f() { */ g() {}",
       "/* f() { */ g()\r\n", false, "}"},
      {"slash right after the opener keeps the comment open",
       "/*/ f() { */x\n", "/*/ f() { */x\r\n", true, ""},
      {"shortest comment", "/**/x\n", "/**/x\r\n", true, ""},
      {"block comment cut off by the end", "/* open f() {", "/* open f() {",
       true, ""},
      {"directive copied with its blanks", "  #define F() {\nx\n",
       "  #define F() {\r\nx\r\n", true, ""},
      {"# after text is an ordinary byte", "a # b() {}", "a # b()\r\n", false,
       "}"},
      {"directive continuation", "#define A \\\n  f() {\nx\n",
       "#define A \\\r\n  f() {\r\nx\r\n", true, ""},
      {"backslash then blank does not continue", "#define A \\ \nf() {}",
       "#define A \\ \r\nf()\r\n", false, "}"},
      {"directive on the last line", "#endif", "#endif", true, ""},
      {"directive with CR drops through LF", "#if A\rjunk\nx\n",
       "#if A\r\nx\r\n", true, ""},
      {"header survives comments and directives",
       "int f(void)\n// c\n#if 1\n{}", "int f(void)\r\n// c\r\n#if 1\r\n",
       false, "}"},
  };
  for (const Case& c : cases) {
    ScanResult r = ScanOnce(c.source);
    EXPECT_EQ(r.written, c.written) << c.name;
    EXPECT_EQ(r.at_end, c.at_end) << c.name;
    EXPECT_EQ(r.rest, c.rest) << c.name;
  }
}

TEST(SourceScannerTest, LongLinesAreCopiedWhole) {
  std::string line(400000, 'x');
  ScanResult r = ScanOnce(line + "\n" + line + "() {}");
  EXPECT_EQ(r.written, line + "\r\n" + line + "()\r\n");
  EXPECT_FALSE(r.at_end);
}

}  // namespace
}  // namespace qvb
