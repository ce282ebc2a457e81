// The conversion of a source text (ConvertText) with a converter in
// memory, and what ConvertSource adds for the desktop: the diagram file.
#include "pipeline/conversion_run.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pipeline/text_conversion.h"
#include "pipeline_fixture.h"
#include "platform/errors.h"
#include "testing/temp_dir.h"

namespace qvb {
namespace {

// The fake's diagram: the body in angle brackets, one raw line (no 191).
std::string Bracketed(std::string_view body) {
  // The fake returns its input wrapped in angle brackets; with no 191 byte it is written as one
  // line.
  return "<" + std::string(body) + ">";
}

// Run sends each source through ConvertInto in GbMode unless told otherwise, passing observer_ on.
class ConversionRunTest : public ::testing::Test {
 protected:
  // Converts `source` with `converter`; returns the bytes written.
  std::string Run(const std::string& source, FakeConverter& converter,
                  TextMode mode = TextMode::GbMode) {
    TextConversionOptions options;
    options.text_mode = mode;
    std::string written;
    ConvertInto(source, options, converter, &written, observer_);
    return written;
  }

  // Null unless a test installs a recorder before calling Run.
  RunObserver* observer_ = nullptr;
};

// Two functions around the text outside them, with CR LF line ends.
const char kExampleSource[] =
    "/* demo\r\n"
    "   twice(x) { returns 2x } */\r\n"
    "#include <stdio.h>\r\n"
    "#define TWICE(x) \\\r\n"
    "        ((x) * 2)\r\n"
    "struct pair { int a; int b; };\r\n"
    "int count = 0;  // counter\r\n"
    "int twice(int v);\r\n"
    "\r\n"
    "int twice(int v) {\r\n"
    "    return TWICE(v);\r\n"
    "}\r\n"
    "\r\n"
    "static void show(void)\r\n"
    "{\r\n"
    "    count++;\r\n"
    "}\r\n";

// Text outside function bodies is copied, its line ends turned into CR LF. The brace and body of
// each function are replaced by the diagram line and a CR LF, after which comes whatever followed
// the '}', so twice gets three line ends. The braces in the comment, the macro and the struct are
// not treated as bodies.
const char kExampleOutput[] =
    "/* demo\r\n"
    "   twice(x) { returns 2x } */\r\n"
    "#include <stdio.h>\r\n"
    "#define TWICE(x) \\\r\n"
    "        ((x) * 2)\r\n"
    "struct pair { int a; int b; };\r\n"
    "int count = 0;  // counter\r\n"
    "int twice(int v);\r\n"
    "\r\n"
    "int twice(int v)\r\n"
    "<return TWICE(v); }>\r\n"
    "\r\n"
    "\r\n"
    "static void show(void)\r\n"
    "<count++; }>\r\n"
    "\r\n";

// Utf8Mode writes the same bytes behind the UTF-8 byte order mark EF BB BF.
TEST_F(ConversionRunTest, WorkedExampleInBothModes) {
  FakeConverter gb(Bracketed);
  EXPECT_EQ(Run(kExampleSource, gb, TextMode::GbMode), kExampleOutput);
  FakeConverter utf8(Bracketed);
  EXPECT_EQ(Run(kExampleSource, utf8, TextMode::Utf8Mode),
            std::string("\xEF\xBB\xBF") + kExampleOutput);

  // The converter gets each body_text: trimmed, blanks shrunk, ending in the close brace.
  EXPECT_EQ(utf8.calls(),
            (std::vector<std::string>{"return TWICE(v); }", "count++; }"}));
}

// One small source per way the byte-counting rules lost functions or
// text: each function is converted and the text after it stays intact.
TEST_F(ConversionRunTest, FaultFixtures) {
  // Each case puts a second function, or text, after the hard construct, so losing the brace count
  // would show in the output.
  struct Case {
    const char* name;
    std::string source;
    std::string output;
  } cases[] = {
      {"a string ending in an escaped backslash",
       "void f() { puts(\"x\\\\\"); }\nint g() { return 1; }\n",
       "void f()\r\n<puts(\"x\\\\\"); }>\r\n\r\n"
       "int g()\r\n<return 1; }>\r\n\r\n"},
      {"braces and quotes in character literals",
       "int f(int c) {\n  if (c == '{') return 1;\n  switch (c) { case '}': "
       "return 2; }\n  return c == '\"';\n}\nint g() { return 3; }\n",
       "int f(int c)\r\n<if (c == '{') return 1; switch (c) { case '}': "
       "return 2; } return c == '\"'; }>\r\n\r\n"
       "int g()\r\n<return 3; }>\r\n\r\n"},
      {"a stray apostrophe costs only its line",
       "#error don't\n/* it's */ int f() { return 1; }\n",
       "#error don't\r\n/* it's */ int f()\r\n<return 1; }>\r\n\r\n"},
      {"brackets in literals at file scope",
       "const char *open = \"(\";\nchar close = ')';\n"
       "int f() { return 1; }\n",
       "const char *open = \"(\";\r\nchar close = ')';\r\n"
       "int f()\r\n<return 1; }>\r\n\r\n"},
      {"a namespace around a function",
       "namespace n {\nint f() { return 1; }\n}  // namespace n\n",
       "namespace n {\r\nint f()\r\n<return 1; }>\r\n\r\n}  // namespace "
       "n\r\n"},
      {"a constructor with an initialiser list",
       "X::X(int a) : a_(a), b_{2} {\n  go();\n}\n",
       "X::X(int a) : a_(a), b_{2}\r\n<go(); }>\r\n\r\n"},
      {"a K&R definition", "int f(a, b)\nint a;\nchar *b;\n{\n  return a;\n}\n",
       "int f(a, b)\r\nint a;\r\nchar *b;\r\n<return a; }>\r\n\r\n"},
      {"lone CR line ends", "int f()\r{\r  x();\r}\rint g() { return 1; }",
       "int f()\r\n<x(); }>\r\n\r\nint g()\r\n<return 1; }>\r\n"},
  };
  for (const Case& c : cases) {
    FakeConverter service(Bracketed);
    EXPECT_EQ(Run(c.source, service), c.output) << c.name;
  }
}

// Namespace, extern "C" and class braces hold no function body, so their text is copied around the
// seven diagrams: sq, geo_abs, max, the constructor, x, operator< and Norm.
TEST_F(ConversionRunTest, CxxScopesKeepTheirTextAroundTheDiagrams) {
  const std::string source =
      "namespace geo {\n"
      "namespace {\n"
      "inline int sq(int v) { return v * v; }\n"
      "}\n"
      "extern \"C\" {\n"
      "int geo_abs(int v) { return v < 0 ? -v : v; }\n"
      "}\n"
      "template <typename T>\n"
      "T max(T a, T b) { return a < b ? b : a; }\n"
      "class Point {\n"
      " public:\n"
      "  Point(int x, int y) : x_(x), y_{y} {}\n"
      "  int x() const { return x_; }\n"
      "  bool operator<(const Point& o) const { return x_ < o.x_; }\n"
      " private:\n"
      "  int x_, y_;\n"
      "};\n"
      "int Point::Norm() const {\n"
      "  return sq(x_) + sq(y_);\n"
      "}\n"
      "}  // namespace geo\n";
  FakeConverter service(Bracketed);
  EXPECT_EQ(Run(source, service),
            "namespace geo {\r\n"
            "namespace {\r\n"
            "inline int sq(int v)\r\n<return v * v; }>\r\n\r\n"
            "}\r\n"
            "extern \"C\" {\r\n"
            "int geo_abs(int v)\r\n<return v < 0 ? -v : v; }>\r\n\r\n"
            "}\r\n"
            "template <typename T>\r\n"
            "T max(T a, T b)\r\n<return a < b ? b : a; }>\r\n\r\n"
            "class Point {\r\n"
            " public:\r\n"
            "  Point(int x, int y) : x_(x), y_{y}\r\n<}>\r\n\r\n"
            "  int x() const\r\n<return x_; }>\r\n\r\n"
            "  bool operator<(const Point& o) const\r\n"
            "<return x_ < o.x_; }>\r\n\r\n"
            " private:\r\n"
            "  int x_, y_;\r\n"
            "};\r\n"
            "int Point::Norm() const\r\n<return sq(x_) + sq(y_); }>\r\n\r\n"
            "}  // namespace geo\r\n");
  EXPECT_EQ(service.calls().size(), 7u);
}

// The plain name "f" matches both f and A::f, while g is copied as it stands. With
// chosen_diagrams_only, only each chosen header and its diagram are written. The name "missing"
// matches nothing.
TEST_F(ConversionRunTest, OnlyTheChosenFunctionsAreConverted) {
  const std::string source =
      "int f(void) { a(); }\n"
      "int g(void) {\n  b(); // kept\n}\n"
      "int A::f() const\n{ c(); }\n";
  struct Case {
    std::vector<std::string> only;
    bool diagrams_only;
    std::string output;
    size_t calls;
  } cases[] = {
      {{"f"},
       false,
       "int f(void)\r\n<a(); }>\r\n\r\n"
       "int g(void) {\r\n  b(); // kept\r\n}\r\n"
       "int A::f() const\r\n<c(); }>\r\n\r\n",
       2},
      {{"A::f", "missing"}, true, "int A::f() const\r\n<c(); }>\r\n", 1},
  };
  for (const Case& c : cases) {
    FakeConverter converter(Bracketed);
    TextConversionOptions options;
    options.text_mode = TextMode::GbMode;
    options.only_functions = c.only;
    options.chosen_diagrams_only = c.diagrams_only;
    std::string written;
    ConvertInto(source, options, converter, &written);
    EXPECT_EQ(written, c.output);
    EXPECT_EQ(converter.calls().size(), c.calls);
  }
}

// Every row the converter returns here ends at the 191 byte, so the six bytes make two rows of
// three. In Utf8Mode each code page 437 code becomes its UTF-8 box character, and each row ends in
// CR LF.
TEST_F(ConversionRunTest, DiagramRowsFollowTheHeaderLine) {
  FakeConverter converter(
      [](std::string_view) { return std::string("\xDA\xC4\xBF\xC0\xC4\xD9"); });
  EXPECT_EQ(Run("int f(void) {\n  x;\n}\n", converter, TextMode::Utf8Mode),
            "\xEF\xBB\xBF"
            "int f(void)\r\n"
            "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\r\n"
            "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x98\r\n"
            "\r\n");
}

TEST_F(ConversionRunTest, SourcesWithoutBodiesMakeNoCall) {
  struct Case {
    std::string source;
    TextMode mode;
    std::string output;
  } cases[] = {
      {"", TextMode::Utf8Mode, "\xEF\xBB\xBF"},
      {"", TextMode::GbMode, ""},
      {"int x;\nint f(int);\n", TextMode::GbMode, "int x;\r\nint f(int);\r\n"},
      {"int x;", TextMode::Utf8Mode, "\xEF\xBB\xBFint x;"},
  };
  for (const Case& c : cases) {
    FakeConverter converter(Bracketed);
    EXPECT_EQ(Run(c.source, converter, c.mode), c.output);
    EXPECT_TRUE(converter.calls().empty());
  }
}

// The body of g never closes, so its header is followed by a blank line, the error line and the
// body's bytes. Each LF and lone CR among those bytes becomes CR LF. The observer is told the
// header's line, 2.
TEST_F(ConversionRunTest, UnclosedBodyKeepsItsTextAfterTheErrorLine) {
  struct Recorder : RunObserver {
    std::vector<int> not_closed;
    void OnBodyNotClosed(int header_line) override {
      not_closed.push_back(header_line);
    }
  } recorder;
  FakeConverter converter(Bracketed);
  observer_ = &recorder;
  EXPECT_EQ(Run("int f() {a;}\nint g()\n{b; /* c */\r\"x\rc;\n", converter),
            "int f()\r\n<a;}>\r\n\r\nint g()\r\n"
            "\r\nFunction Syntax Error\r\n"
            "{b; /* c */\r\n\"x\r\nc;\r\n");
  EXPECT_EQ(converter.calls().size(), 1u);
  EXPECT_EQ(recorder.not_closed, std::vector<int>{2});
}

// With fail_at 2, the second call throws ServiceError. The first diagram and f2's header are
// already written, and f3 is never sent. A default TextConversionOptions writes the byte order
// mark.
TEST_F(ConversionRunTest, FailureStopsTheRunAndKeepsWhatWasWritten) {
  FakeConverter converter(Bracketed, /*fail_at=*/2);
  std::string written;
  try {
    ConvertInto("f1() {a;}\nf2() {b;}\nf3() {c;}\n", {}, converter, &written);
    FAIL() << "no error";
  } catch (const ServiceError& e) {
    EXPECT_EQ(std::string(e.what()), "service down");
  }
  EXPECT_EQ(converter.calls(), (std::vector<std::string>{"a;}", "b;}"}));
  EXPECT_EQ(written,
            "\xEF\xBB\xBF"
            "f1()\r\n<a;}>\r\n\r\nf2()\r\n");
}

TEST_F(ConversionRunTest, LongBodiesTravelWhole) {
  std::string body(300000, 'x');
  FakeConverter converter(Bracketed);
  std::string output = Run("f() {" + body + ";}", converter);
  ASSERT_EQ(converter.calls().size(), 1u);
  // The extra 2 bytes are the ";}" that end the body.
  EXPECT_EQ(converter.calls()[0].size(), body.size() + 2);
  EXPECT_EQ(output, "f()\r\n<" + body + ";}>\r\n");
}

// OnFunctionDone gets the count of functions done and the source bytes read through each close
// brace: "a() {}" is 6 bytes, and the "\nb() {}" after it brings the total to 13.
TEST_F(ConversionRunTest, ObserverHearsOfEachFunction) {
  struct Recorder : RunObserver {
    std::vector<std::pair<int, uint64_t>> seen;
    void OnFunctionDone(int done, uint64_t bytes) override {
      seen.push_back({done, bytes});
    }
  } recorder;
  observer_ = &recorder;
  FakeConverter converter(Bracketed);
  Run("a() {}\nb() {}\n", converter);
  EXPECT_EQ(recorder.seen,
            (std::vector<std::pair<int, uint64_t>>{{1, 6}, {2, 13}}));
}

// What the desktop relies on: x.ns.txt in the program directory or at
// diagram_path, truncated at every run, closed on every end.
class ConvertSourceTest : public ::testing::Test {
 protected:
  // A run that reads from memory in GbMode and writes into the temp dir. The converter is only
  // pointed to, so it must outlive the run.
  RunState State(const std::string& source, FakeConverter& converter) {
    RunState state;
    state.text_mode = TextMode::GbMode;
    state.output_dir = dir_.path();
    state.source_file = std::make_unique<TextReader>(MemorySource(source));
    state.converter = &converter;
    return state;
  }
  // With no diagram_path, the diagram file is x.ns.txt in output_dir.
  std::string Output() { return dir_.Read("x.ns.txt"); }

  TempDir dir_;
};

// A failing run leaves its partial file in place; the next run truncates it and writes only its
// own output.
TEST_F(ConvertSourceTest, FailureKeepsTheFileAndTheNextRunCreatesItAgain) {
  FakeConverter failing(Bracketed, /*fail_at=*/2);
  RunState state = State("f1() {a;}\nf2() {b;}\nf3() {c;}\n", failing);
  EXPECT_THROW(ConvertSource(state), ServiceError);
  EXPECT_EQ(Output(), "f1()\r\n<a;}>\r\n\r\nf2()\r\n");

  FakeConverter again(Bracketed);
  RunState next = State("g() {x;}", again);
  ConvertSource(next);
  EXPECT_EQ(Output(), "g()\r\n<x;}>\r\n");
}

// The first run's longer output must not show behind the shorter second one.
TEST_F(ConvertSourceTest, SecondRunLeavesOnlyItsOwnOutput) {
  FakeConverter first(Bracketed);
  RunState state =
      State("int a() {long body of the first run;}\n/* more text */\n", first);
  ConvertSource(state);
  FakeConverter second(Bracketed);
  RunState next = State("b() {}", second);
  ConvertSource(next);
  EXPECT_EQ(Output(), "b()\r\n<}>\r\n");
}

// A missing directory makes creation fail with IoError, naming the path and the system's reason.
// The reader position of 0 and the empty call list show that the file is created before any
// reading.
TEST_F(ConvertSourceTest, DiagramFileThatCannotBeCreatedStopsBeforeReading) {
  FakeConverter converter(Bracketed);
  RunState state = State("f() {}", converter);
  state.output_dir = dir_.path() + "missing/";
  try {
    ConvertSource(state);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot create " + dir_.path() +
                                         "missing/x.ns.txt: No such file or "
                                         "directory");
  }
  EXPECT_EQ(state.source_file->Position(), 0u);
  EXPECT_TRUE(converter.calls().empty());
}

// diagram_path replaces output_dir/x.ns.txt as the file written.
TEST_F(ConvertSourceTest, DiagramPathOverridesTheProgramDirectory) {
  FakeConverter converter(Bracketed);
  RunState state = State("f() {}", converter);
  state.diagram_path = dir_.path() + "elsewhere.txt";
  ConvertSource(state);
  EXPECT_EQ(dir_.Read("elsewhere.txt"), "f()\r\n<}>\r\n");
}

}  // namespace
}  // namespace qvb
