// The walk that the picture formats take over a source: the functions in
// source order, where their bodies stand, and the source line of every
// byte of each body text.
#include "pipeline/source_walk.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pipeline_fixture.h"

namespace qvb {
namespace {

// Comments, a directive inside the body, a spliced statement, a directive
// continued over two lines, and LF, CR LF and lone CR line ends.
const std::string kSource =
    "int f(void)\r\n"          // 1
    "{\r\n"                    // 2
    "  a = 1; // one\r\n"      // 3
    "#if X\n"                  // 4
    "  b = \\\n"               // 5
    "    2;\n"                 // 6
    "#define Y 1 \\\n"         // 7
    "  + 2\r"                  // 8
    "#endif\r"                 // 9
    "  /* two\n"               // 10
    "     lines */ c();\r"     // 11
    "  d(\"x\");}\n"           // 12
    "int A::g() { e(); }\n"    // 13
    "int h(int v) { v++; \n";  // 14, never closed

struct Recorder : FunctionVisitor {
  std::vector<FoundFunction> found;
  void OnFunction(const FoundFunction& function) override {
    found.push_back(function);
  }
};

std::vector<FoundFunction> Walk(const std::vector<std::string>& only) {
  Recorder recorder;
  WalkSource(kSource, only, recorder);
  return recorder.found;
}

TEST(SourceWalkTest, EachStatementMapsToItsLine) {
  const std::vector<FoundFunction> found = Walk({});
  ASSERT_EQ(found.size(), 3u);
  const FoundFunction& f = found[0];
  ASSERT_EQ(f.body_lines.size(), f.body_text.size());
  struct Case {
    const char* first_bytes;
    int line;
  } cases[] = {
      {"a = 1;", 3}, {"#if X", 4},     {"b = \\", 5},
      {"2;", 6},     {"#define Y", 7}, {"+ 2", 8},
      {"#endif", 9}, {"c();", 11},     {"d(\"x\");}", 12},
  };
  for (const Case& c : cases) {
    const size_t at = f.body_text.find(c.first_bytes);
    ASSERT_NE(at, std::string::npos) << c.first_bytes << " in " << f.body_text;
    EXPECT_EQ(f.body_lines[at], c.line) << c.first_bytes;
  }
  EXPECT_EQ(found[1].body_lines,
            std::vector<int>(found[1].body_text.size(), 13));
}

TEST(SourceWalkTest, FunctionsInSourceOrderWithTheirPlaces) {
  struct Case {
    std::vector<std::string> only;
    std::vector<std::string> names;
  } cases[] = {
      {{}, {"f", "A::g", "h"}},
      {{"g", "f"}, {"f", "A::g"}},
      {{"h"}, {"h"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const FoundFunction& function : Walk(c.only)) {
      names.emplace_back(function.name);
    }
    EXPECT_EQ(names, c.names);
  }

  const std::vector<FoundFunction> found = Walk({});
  const struct Expected {
    std::string_view declaration;
    int header_line;
    bool closed;
    std::string raw_body;
  } expected[] = {
      {"int f(void)", 1, true,
       kSource.substr(kSource.find("{") + 1,
                      kSource.find("}\n") - kSource.find("{"))},
      {"int A::g()", 13, true, " e(); }"},
      {"int h(int v)", 14, false, " v++; \n"},
  };
  ASSERT_EQ(found.size(), 3u);
  for (size_t i = 0; i < found.size(); ++i) {
    const FoundFunction& function = found[i];
    EXPECT_EQ(function.declaration, expected[i].declaration);
    EXPECT_EQ(function.declaration.data(),
              kSource.data() + function.declaration_begin);
    EXPECT_EQ(function.header_line, expected[i].header_line);
    EXPECT_EQ(function.closed, expected[i].closed);
    EXPECT_EQ(kSource.substr(function.body_begin,
                             function.body_end - function.body_begin),
              expected[i].raw_body);
  }
  EXPECT_TRUE(found[2].body_text.empty());
}

// A destructor goes by its own name, in its class or out of it, and a
// constructor's name does not choose it.
TEST(SourceWalkTest, ChosenByNameAsWritten) {
  const std::string source =
      "struct A {\n"
      "  A() { a(); }\n"
      "  ~A() { b(); }\n"
      "  void f() { c(); }\n"
      "};\n"
      "A::~A() { d(); }\n"
      "N::A::~A() { e(); }\n"
      "int g(int x) { return ~x; }\n";
  struct Case {
    std::vector<std::string> only;
    std::vector<std::string> names;
  } cases[] = {
      {{}, {"A", "~A", "f", "A::~A", "N::A::~A", "g"}},
      {{"~A"}, {"~A", "A::~A", "N::A::~A"}},
      {{"A::~A"}, {"A::~A"}},
      {{"N::A::~A"}, {"N::A::~A"}},
      {{"A"}, {"A"}},
      {{"~B"}, {}},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    WalkSource(source, c.only, recorder);
    std::vector<std::string> names;
    for (const FoundFunction& function : recorder.found) {
      names.emplace_back(function.name);
    }
    EXPECT_EQ(names, c.names) << (c.only.empty() ? "" : c.only[0]);
  }
}

// The walk's body texts are what a conversion hands its converter.
TEST(SourceWalkTest, BodyTextsAreWhatTheConverterGets) {
  FakeConverter converter([](std::string_view) { return std::string(); });
  std::string written;
  ConvertInto(kSource, {}, converter, &written);
  std::vector<std::string> walked;
  for (const FoundFunction& function : Walk({})) {
    if (function.closed) walked.push_back(function.body_text);
  }
  EXPECT_EQ(walked, converter.calls());
}

}  // namespace
}  // namespace qvb
