// The LaTeX document's own promises, without running TeX (the scripts
// tex_compiles_test.sh and tex_fits_test.sh do): wrapped text keeps every
// character, every diagram's declared size fits the page, every header of
// an if or a case states its height, no input line comes near TeX's
// buffer, and Take hands the document over in parts.
#include "picture/tex_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "engine/diagram_engine.h"
#include "picture/tex_text.h"

namespace qvb {
namespace {

std::u16string Units(std::string_view bytes) {
  return std::u16string(bytes.begin(), bytes.end());
}

// Builds one document with German if labels, adds every body under the same declaration, and
// returns the full text from Finish.
std::string Document(const std::vector<std::string>& bodies,
                     std::string_view declaration = "int f(void)") {
  TexDocument tex("file.c", IfLabels::kGerman);
  for (const std::string& body : bodies) {
    tex.AddFunction(declaration, LayOutDiagram(Units(body)), body);
  }
  return tex.Finish();
}

// Concatenates piece(1) through piece(n). The index starts at 1, so the generated names begin at
// 1.
std::string Repeat(int n, const std::function<std::string(int)>& piece) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += piece(i);
  return out;
}

// The display text's total columns must equal TexDisplayColumns of the raw text. Every wrapped
// line must be non-empty and no wider than width. Spaces are removed from both sides before
// comparing, so a break may drop or keep blanks. Width 1 and 50-character words at width 9 force
// breaks inside words.
TEST(TexTextTest, WrappedLinesKeepEveryCharacterInOrderWithinTheirWidth) {
  struct Case {
    std::string text;
    int width;
  };
  const std::string word(50, 'x');
  for (const Case& c : {
           Case{"a = b + c;", 3},
           Case{"   several    blanks\t\tand\nlines   ", 7},
           Case{"call(first_argument, second_argument, third);", 12},
           Case{"p->next->next->value == q::r::s && t || u", 5},
           Case{word + " " + word, 9},
           Case{"caf\xC3\xA9 na\xC3\xAFve \xE2\x80\xAE evil", 4},
           Case{"[U+0000] \x01\x7F \xFF\xFE", 1},
       }) {
    const std::string display = TexDisplayText(c.text);
    EXPECT_EQ(static_cast<int64_t>(TexLineColumns(
                  display, {0, static_cast<uint32_t>(display.size())})),
              TexDisplayColumns(c.text))
        << c.text;
    std::string joined;
    for (TexLine line : WrapTexLines(display, c.width)) {
      EXPECT_LE(TexLineColumns(display, line), c.width) << c.text;
      EXPECT_GT(line.end, line.begin) << c.text;
      joined += display.substr(line.begin, line.end - line.begin);
    }
    std::string blankless = display;
    std::erase(blankless, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, blankless) << c.text;
  }
  // Each character one column: U+202E shows as its code.
  EXPECT_EQ(TexDisplayText("a\xE2\x80\xAE"
                           "b"),
            "a[U+202E]b");
}

// Take returns only what was written since the previous Take, so an immediate second call gives
// "". All the Takes plus Finish must then equal the document built with no Take at all.
TEST(TexDocumentTest, TakeHandsOverWhatWasWrittenAndFinishTheRest) {
  const std::vector<std::string> bodies = {"a(); }", "if (x) y(); }",
                                           "while (z) w(); }"};
  TexDocument tex("file.c", IfLabels::kLetters);
  std::string parts = tex.Take();
  for (const std::string& body : bodies) {
    tex.AddFunction("void f(void)", LayOutDiagram(Units(body)), body);
    parts += tex.Take();
    EXPECT_EQ(tex.Take(), "");
  }
  parts += tex.Finish();
  TexDocument whole("file.c", IfLabels::kLetters);
  for (const std::string& body : bodies) {
    whole.AddFunction("void f(void)", LayOutDiagram(Units(body)), body);
  }
  EXPECT_EQ(parts, whole.Finish());
}

// Each body stresses one limit: many cases, deep nesting, long statement runs, a statement of
// about 210 KB, a very long return, and wrapped condition lines starting with "[" or "*". All of
// them use a 300-character declaration. Every struktogramm must be at most 178 wide and 255 high,
// and at least one must appear.
TEST(TexDocumentTest, EveryDiagramFitsThePageAndStatesItsHeaders) {
  struct Case {
    const char* what;
    std::string body;
  };
  const Case cases[] = {
      {"30 cases", "switch (x) {" +
                       Repeat(30,
                              [](int i) {
                                return " case " + std::to_string(i) + ": k" +
                                       std::to_string(i) + "(); break;";
                              }) +
                       " } }"},
      {"40 nested ifs",
       Repeat(40,
              [](int i) { return "if (a > " + std::to_string(i) + ") {"; }) +
           "x();" + std::string(40, '}') + " }"},
      {"loops 60 deep", Repeat(60, [](int) { return "while (b) {"; }) + "y();" +
                            std::string(60, '}') + " }"},
      {"300 statements",
       Repeat(300, [](int i) { return "s" + std::to_string(i) + "();"; }) +
           " }"},
      {"210 KB statement",
       "h(" +
           Repeat(
               26250,
               [](int i) { return "w" + std::to_string(100000 + i) + ", "; }) +
           "0); }"},
      {"tall exit", "return " + std::string(20000, 'r') + "; }"},
      {"lines starting [ or *",
       "if (" + Repeat(40, [](int) { return "[a] * *b "; }) + ") c(); }"},
  };
  // Group 1 captures each struktogramm's width and group 2 its height.
  const std::regex size(R"(\\begin\{struktogramm\}\((\d+),(\d+)\))");
  // Matches \ifthenelse or \case, with an optional bracketed height as group 3 and two braced
  // numbers as groups 4 and 5. The loop below requires the bracket to be present with a value of
  // at least 8, and both braced numbers to be at least 1.
  const std::regex head(R"(\\(ifthenelse|case)(\[(\d+)\])?\{(\d+)\}\{(\d+)\})");
  for (const Case& c : cases) {
    const std::string tex = Document({c.body}, std::string(300, 'd'));
    int diagrams = 0;
    for (std::sregex_iterator m(tex.begin(), tex.end(), size), e; m != e;
         ++m, ++diagrams) {
      EXPECT_LE(std::stoi((*m)[1]), 178) << c.what;
      // A piece and the notes above and below it fit the 267 mm page.
      EXPECT_LE(std::stoi((*m)[2]), 255) << c.what;
    }
    EXPECT_GT(diagrams, 0) << c.what;
    for (std::sregex_iterator m(tex.begin(), tex.end(), head), e; m != e; ++m) {
      ASSERT_TRUE((*m)[2].matched) << c.what << ": " << m->str();
      EXPECT_GE(std::stoi((*m)[3]), 8) << c.what;
      EXPECT_GE(std::stoi((*m)[4]), 1) << c.what;
      EXPECT_GE(std::stoi((*m)[5]), 1) << c.what;
    }
    // One pass finds the longest line and checks brace balance. A backslash skips the next
    // character so that \{ and \} are not counted. depth must never drop below zero and must end
    // at zero.
    size_t line = 0, depth = 0;
    for (size_t i = 0, start = 0; i < tex.size(); ++i) {
      if (tex[i] == '\n') {
        line = std::max(line, i - start);
        start = i + 1;
      }
      if (tex[i] == '\\') {
        ++i;
      } else if (tex[i] == '{') {
        ++depth;
      } else if (tex[i] == '}') {
        ASSERT_GT(depth, 0u) << c.what;
        --depth;
      }
    }
    EXPECT_EQ(depth, 0u) << c.what;
    // Even the 210 KB statement must be split so that no output line exceeds 4000 bytes.
    EXPECT_LE(line, 4000u) << c.what;
  }
}

}  // namespace
}  // namespace qvb
