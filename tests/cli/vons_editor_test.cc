// What editors ask of `vons`: the function at a line (of a saved file or
// of an unsaved buffer on standard input), where every function stands,
// and pictures whose blocks name the lines they came from.
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "vons_fixture.h"

namespace qvb {
namespace {

// Two overloads on line 1; g from line 2 to 10 with a lambda on lines 4-6
// and a statement over lines 8-9; a blank line 11; h on line 12.
constexpr char kSource[] =
    "int f(int a) { return a; } int f(double b) { return 0; }\n"
    "int g(int x)\n"
    "{\n"
    "    auto sq = [](int v) {\n"
    "        return v * v;\n"
    "    };\n"
    "    if (x > 0)\n"
    "        return sq(x) +\n"
    "               1;\n"
    "    return 0;\n"
    "}\n"
    "\n"
    "int h(void) { return 1; }\n";

class VonsEditorTest : public VonsTest {
 protected:
  std::string source_ = temp_.Write("code.cc", kSource);
};

// The title of the one picture `vons convert --line N` draws.
std::string TitleOf(const std::string& svg) {
  std::smatch m;
  return std::regex_search(svg, m, std::regex("<title>([^<]*)</title>"))
             ? m[1].str()
             : "";
}

TEST_F(VonsEditorTest, ALineChoosesTheFunctionThatHoldsIt) {
  struct Case {
    int line;
    std::string title;
  };
  for (const Case& c : std::vector<Case>{
           {1, "int f(int a)"},  // two on one line: the first
           {2, "int g(int x)"},  // the declaration
           {3, "int g(int x)"},  // the body's `{`
           {5, "int g(int x)"},  // inside a lambda: its function's
           {9, "int g(int x)"},
           {11, "int g(int x)"},  // the body's `}`
           {13, "int h(void)"},
       }) {
    SCOPED_TRACE(c.line);
    ProcessResult r = Vons({"convert", source_, "--line",
                            std::to_string(c.line), "--format", "svg"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(TitleOf(r.out), c.title);
  }
  // The text form shows only that function.
  ProcessResult text = Vons({"convert", source_, "--line", "13"});
  EXPECT_EQ(text.exit_code, 0);
  EXPECT_EQ(text.out.rfind("int h(void)\r\n", 0), 0u) << text.out;
  EXPECT_EQ(text.out.find("int g"), std::string::npos);
}

TEST_F(VonsEditorTest, AnUnsavedBufferComesOnStandardInputUnderItsName) {
  // The buffer holds a function the saved file does not.
  const std::string buffer = "void fresh(void)\n{\n    run();\n}\n";
  ProcessResult r = Vons({"convert", "-", "--name-as", "src/code.c", "--line",
                          "3", "--format", "svg"},
                         {}, buffer);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(TitleOf(r.out), "void fresh(void)");
  r = Vons({"convert", "-", "--name-as", "src/code.c", "--line", "7"}, {},
           buffer);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "vons: src/code.c: no function at line 7\n");
  r = Vons({"convert", source_, "--line", "12"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "vons: " + source_ + ": no function at line 12\n");
  r = Vons({"convert", source_, source_, "--line", "2", "-o", dir_ + "o"});
  EXPECT_EQ(r.exit_code, 2);
}

TEST_F(VonsEditorTest, AListInJsonSaysWhereEachFunctionStands) {
  ProcessResult r = Vons({"list", "--json", source_});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const nlohmann::json list = nlohmann::json::parse(r.out);
  ASSERT_EQ(list.size(), 4u);
  auto at = [](int line, int column) {
    return nlohmann::json{{"line", line}, {"column", column}};
  };
  EXPECT_EQ(list[0], (nlohmann::json{{"file", source_},
                                     {"name", "f"},
                                     {"line", 1},
                                     {"column", 1},
                                     {"body", at(1, 14)},
                                     {"end", at(1, 26)},
                                     {"closed", true}}));
  EXPECT_EQ(list[1]["column"], 28);
  EXPECT_EQ(list[2]["name"], "g");
  EXPECT_EQ(list[2]["body"], at(3, 1));
  EXPECT_EQ(list[2]["end"], at(11, 1));
  EXPECT_EQ(list[3]["line"], 13);
}

// Each block of a picture is one group that names the lines it came from:
// a statement over two lines names both, a lambda's statement its own.
TEST_F(VonsEditorTest, PictureBlocksNameTheirLines) {
  ProcessResult r =
      Vons({"convert", source_, "--line", "2", "--format", "svg"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::regex group(
      "<g class=\"blk\" data-line=\"([0-9]+)\" data-end-line=\"([0-9]+)\">"
      "<rect class=\"hit\"[^>]*/>\n<text[^>]*>([^<]*)</text>");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), group);
       it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1].str() + "-" + (*it)[2].str() + " " +
                    (*it)[3].str());
  }
  EXPECT_EQ(found,
            (std::vector<std::string>{
                "4-4 auto sq = [](int v) {", "5-5 return v * v;", "6-6 };",
                "7-7 x &gt; 0", "8-9 return sq(x) + 1;", "10-10 return 0;"}));
  // The colours follow the page that holds the picture.
  EXPECT_NE(r.out.find("color=\"#000000\" fill=\"currentColor\""),
            std::string::npos);
  EXPECT_NE(r.out.find("stroke=\"currentColor\""), std::string::npos);
  EXPECT_NE(r.out.find("<rect class=\"bg\""), std::string::npos);
}

}  // namespace
}  // namespace qvb
