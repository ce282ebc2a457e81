#include "pipeline/conversion_run.h"

#include <string>
#include <vector>

#include "fake_service.h"
#include "gtest/gtest.h"
#include "pipeline_fixture.h"
#include "platform/errors.h"
#include "service/convert_body.h"
#include "tests/testing/temp_dir.h"

namespace qvb {
namespace {

// The fake's diagram: the body in angle brackets, one raw line (no 191).
std::u16string Bracketed(const std::u16string& body) {
  return u"<" + body + u">";
}

class ConversionRunTest : public ::testing::Test {
 protected:
  // Converts `source` (written to a file first) with `service`; returns
  // the bytes of x.ns.txt.
  std::string Run(const std::string& source, FakeService& service,
                  TextMode mode = TextMode::GbMode) {
    RunObserver* observer = state_.observer;
    state_ = RunState();
    state_.observer = observer;
    state_.text_mode = mode;
    state_.program_dir = dir_.path();
    state_.source_path = dir_.path() + "source.c";
    state_.new_service_client = service.Factory();
    dir_.Write("source.c", source);
    OpenSourceFile(state_);
    ConvertSource(state_);
    return Output();
  }

  std::string Output() { return dir_.Read("x.ns.txt"); }

  TempDir dir_;
  RunState state_;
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

TEST_F(ConversionRunTest, WorkedExampleInBothModes) {
  FakeService gb(Bracketed);
  EXPECT_EQ(Run(kExampleSource, gb, TextMode::GbMode), kExampleOutput);
  FakeService utf8(Bracketed);
  EXPECT_EQ(Run(kExampleSource, utf8, TextMode::Utf8Mode),
            std::string("\xEF\xBB\xBF") + kExampleOutput);

  EXPECT_EQ(utf8.calls(), (std::vector<std::u16string>{u"return TWICE(v); }",
                                                       u"count++; }"}));
  // One new client per body, the previous one gone before the next is made,
  // and the last one released when the run ends.
  EXPECT_EQ(utf8.clients_made(), 2);
  EXPECT_EQ(utf8.live_at_creation(), (std::vector<int>{0, 0}));
  EXPECT_EQ(utf8.live_clients(), 0);
}

// One small source per way the byte-counting rules lost functions or
// text: each function is converted and the text after it stays intact.
TEST_F(ConversionRunTest, FaultFixtures) {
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
    FakeService service(Bracketed);
    EXPECT_EQ(Run(c.source, service), c.output) << c.name;
  }
}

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
  FakeService service(Bracketed);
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

TEST_F(ConversionRunTest, OnlyTheChosenFunctionsAreConverted) {
  dir_.Write("source.c",
             "int f(void) { a(); }\n"
             "int g(void) {\n  b(); // kept\n}\n"
             "int A::f() const\n{ c(); }\n");
  auto convert = [&](std::vector<std::string> only, bool diagrams_only,
                     FakeService& service) {
    state_ = RunState();
    state_.text_mode = TextMode::GbMode;
    state_.program_dir = dir_.path();
    state_.source_path = dir_.path() + "source.c";
    state_.new_service_client = service.Factory();
    state_.only_functions = std::move(only);
    state_.chosen_diagrams_only = diagrams_only;
    OpenSourceFile(state_);
    ConvertSource(state_);
    return Output();
  };
  FakeService service(Bracketed);
  EXPECT_EQ(convert({"f"}, false, service),
            "int f(void)\r\n<a(); }>\r\n\r\n"
            "int g(void) {\r\n  b(); // kept\r\n}\r\n"
            "int A::f() const\r\n<c(); }>\r\n\r\n");
  EXPECT_EQ(service.calls().size(), 2u);

  FakeService only(Bracketed);
  EXPECT_EQ(convert({"A::f", "missing"}, true, only),
            "int A::f() const\r\n<c(); }>\r\n");
  EXPECT_EQ(only.calls().size(), 1u);
}

TEST_F(ConversionRunTest, DiagramRowsFollowTheHeaderLine) {
  FakeService service([](const std::u16string&) {
    return std::u16string{0xDA, 0xC4, 0xBF, 0xC0, 0xC4, 0xD9};
  });
  EXPECT_EQ(Run("int f(void) {\n  x;\n}\n", service, TextMode::Utf8Mode),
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
    FakeService service(Bracketed);
    EXPECT_EQ(Run(c.source, service, c.mode), c.output);
    EXPECT_EQ(service.clients_made(), 0);
  }
}

TEST_F(ConversionRunTest, UnclosedBodyKeepsItsTextAfterTheErrorLine) {
  struct Recorder : RunObserver {
    std::vector<int> not_closed;
    void OnBodyNotClosed(int header_line) override {
      not_closed.push_back(header_line);
    }
  } recorder;
  FakeService service(Bracketed);
  state_.observer = &recorder;
  EXPECT_EQ(Run("int f() {a;}\nint g()\n{b; /* c */\r\"x\rc;\n", service),
            "int f()\r\n<a;}>\r\n\r\nint g()\r\n"
            "\r\nFunction Syntax Error\r\n"
            "{b; /* c */\r\n\"x\r\nc;\r\n");
  EXPECT_EQ(service.calls().size(), 1u);
  EXPECT_EQ(service.live_clients(), 0);
  EXPECT_EQ(recorder.not_closed, std::vector<int>{2});
}

TEST_F(ConversionRunTest, FailureStopsTheRunAndKeepsWhatWasWritten) {
  const std::string source = "f1() {a;}\nf2() {b;}\nf3() {c;}\n";
  FakeService service(Bracketed, /*fail_at=*/2);
  try {
    Run(source, service);
    FAIL() << "no error";
  } catch (const ServiceError& e) {
    EXPECT_EQ(std::string(e.what()), "service down");
  }
  EXPECT_EQ(service.calls(), (std::vector<std::u16string>{u"a;}", u"b;}"}));
  EXPECT_EQ(state_.diagram_text, "<a;}>");
  EXPECT_EQ(service.live_clients(), 0);
  EXPECT_EQ(Output(), "f1()\r\n<a;}>\r\n\r\nf2()\r\n");

  // The file was closed: the next run creates it again.
  FakeService again(Bracketed);
  EXPECT_EQ(Run("g() {x;}", again), "g()\r\n<x;}>\r\n");
}

TEST_F(ConversionRunTest, SecondRunLeavesOnlyItsOwnOutput) {
  FakeService first(Bracketed);
  Run("int a() {long body of the first run;}\n/* more text */\n", first);
  FakeService second(Bracketed);
  EXPECT_EQ(Run("b() {}", second), "b()\r\n<}>\r\n");
}

TEST_F(ConversionRunTest, DiagramFileThatCannotBeCreatedStopsBeforeReading) {
  FakeService service(Bracketed);
  state_.text_mode = TextMode::Utf8Mode;
  state_.program_dir = dir_.path() + "missing/";
  state_.source_file = std::make_unique<TextReader>(MemorySource("f() {}"));
  state_.new_service_client = service.Factory();
  try {
    ConvertSource(state_);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot create " + dir_.path() +
                                         "missing/x.ns.txt: No such file or "
                                         "directory");
  }
  EXPECT_EQ(state_.source_file->Position(), 0u);
  EXPECT_EQ(service.clients_made(), 0);
}

TEST_F(ConversionRunTest, DiagramPathOverridesTheProgramDirectory) {
  FakeService service(Bracketed);
  state_.text_mode = TextMode::GbMode;
  state_.program_dir = dir_.path();
  state_.diagram_path = dir_.path() + "elsewhere.txt";
  state_.source_file = std::make_unique<TextReader>(MemorySource("f() {}"));
  state_.new_service_client = service.Factory();
  ConvertSource(state_);
  EXPECT_EQ(dir_.Read("elsewhere.txt"), "f()\r\n<}>\r\n");
}

TEST_F(ConversionRunTest, LongBodiesTravelWhole) {
  std::string body(300000, 'x');
  FakeService service(Bracketed);
  std::string output = Run("f() {" + body + ";}", service);
  ASSERT_EQ(service.calls().size(), 1u);
  EXPECT_EQ(service.calls()[0].size(), body.size() + 2);
  EXPECT_EQ(output, "f()\r\n<" + body + ";}>\r\n");
}

TEST_F(ConversionRunTest, ObserverHearsOfEachFunction) {
  struct Recorder : RunObserver {
    std::vector<std::pair<int, uint64_t>> seen;
    void OnFunctionDone(int done, uint64_t bytes) override {
      seen.push_back({done, bytes});
    }
  } recorder;
  state_.observer = &recorder;
  FakeService service(Bracketed);
  state_.text_mode = TextMode::GbMode;
  state_.program_dir = dir_.path();
  state_.source_file =
      std::make_unique<TextReader>(MemorySource("a() {}\nb() {}\n"));
  state_.new_service_client = service.Factory();
  ConvertSource(state_);
  EXPECT_EQ(recorder.seen,
            (std::vector<std::pair<int, uint64_t>>{{1, 6}, {2, 13}}));
}

TEST(ConvertBodyTest, WidensAndNarrowsByteForByte) {
  FakeService service([](const std::u16string&) {
    return std::u16string{0x00DA, 0x00C4, 0x00BF, 0x2502};
  });
  ServiceCallState call;
  std::string diagram = "old";
  ConvertBody(std::string("\x41\x3C\x26\xE4", 4), service.Factory(), &call,
              &diagram);
  EXPECT_EQ(call.wide_body_text, (std::u16string{0x41, 0x3C, 0x26, 0xE4}));
  EXPECT_EQ(diagram, std::string("\xDA\xC4\xBF\x02", 4));
  EXPECT_EQ(service.live_clients(), 1);
  call.Reset();
  EXPECT_EQ(service.live_clients(), 0);
}

TEST(ConvertBodyTest, FailureLeavesTheDiagramUnchanged) {
  FakeService service(Bracketed, /*fail_at=*/1);
  ServiceCallState call;
  std::string diagram = "previous";
  EXPECT_THROW(ConvertBody("x;}", service.Factory(), &call, &diagram),
               ServiceError);
  EXPECT_EQ(diagram, "previous");
}

}  // namespace
}  // namespace qvb
