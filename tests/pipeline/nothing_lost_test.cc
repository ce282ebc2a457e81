// The property that the pipeline loses and duplicates nothing: for any
// source, the diagram file with every diagram replaced by the body text it
// stands for gives back every byte of the source that is not a comment or
// blank, in order. Checked over generated C and C++ files and over
// mutations of them that break literals, comments, braces and directives.
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "lex/source_lexer.h"
#include "pipeline_fixture.h"
#include "testing/significant_bytes.h"

namespace qvb {
namespace {

// The diagram the fake service draws: the body between two markers that
// no generated source holds.
std::string Marked(std::string_view body) {
  return "\x01" + std::string(body) + "\x02";
}

// Reads the diagram file back: copied text (comments still in it) and the
// unclosed body's raw text are lexed; body texts are already free of
// comments, and each stands for its `{` and the body.
std::string SignificantOfOutput(const std::string& output) {
  static const std::string kError = "\r\nFunction Syntax Error\r\n";
  std::string out;
  size_t at = 0;
  bool after_body = false;
  while (at < output.size()) {
    const size_t open = output.find('\x01', at);
    const size_t error = output.find(kError, at);
    const size_t next = std::min(open, error);
    out +=
        Significant(std::string_view(output).substr(at, next - at), after_body);
    if (next == std::string::npos) break;
    if (next == error) {
      // The rest is the unclosed body's own text, from its `{`.
      out += Significant(std::string_view(output).substr(next + kError.size()),
                         true);
      break;
    }
    const size_t close = output.find('\x02', open);
    std::string body = "{" + output.substr(open + 1, close - open - 1);
    for (char c : body) {
      if (c != ' ' && c != '\n' && c != '\\') out.push_back(c);
    }
    at = close + 3;  // the marker and the CR LF after the diagram's row
    after_body = true;
  }
  return out;
}

// Small random C and C++ sources.
class SourceGenerator {
 public:
  explicit SourceGenerator(uint32_t seed) : rng_(seed) {
    const char* ends[] = {"\n", "\r\n", "\r"};
    eol_ = ends[Pick(3)];
  }

  std::string File() {
    std::string s;
    const int items = 1 + Pick(10);
    for (int i = 0; i < items; ++i) s += Item(0);
    return s;
  }

  int Pick(int n) {
    return static_cast<int>(rng_() % static_cast<uint32_t>(n));
  }
  std::string Eol() { return Pick(10) == 0 ? "\n" : eol_; }

 private:
  std::string Pad() { return std::string(Pick(4), Pick(2) ? ' ' : '\t'); }

  std::string Comment() {
    const char* texts[] = {"it's {", "a \"quote", "}", "f(x) {", "/ * /"};
    const std::string text = texts[Pick(5)];
    return Pick(2) ? "// " + text + Eol() : "/* " + text + Eol() + " */";
  }

  std::string Literal() {
    const char* literals[] = {
        "\"a{b\"", "\"x\\\\\"", "\"q\\\"}\"",   "'{'",         "'}'",
        "'\"'",    "'\\''",     "\"/* no */\"", "R\"(}\n{)\"", "u8\"(\"",
        "1'000",   "L'('",      "\"a  b\"",     "'#'"};
    return literals[Pick(14)];
  }

  std::string Statement(int depth) {
    switch (depth > 2 ? Pick(4) : Pick(9)) {
      case 0:
        return Pad() + "x = " + Literal() + ";" + Eol();
      case 1:
        return Pad() + Comment() + Eol();
      case 2:
        return Pad() + "call(a, " + Literal() + ");  " + Eol();
      case 3:
        return "#if X" + Eol() + Pad() + "y++;" + Eol() + "#endif" + Eol();
      case 4:
        return Pad() + "if (c == " + Literal() + ") {" + Eol() +
               Statement(depth + 1) + Pad() + "} else {" + Eol() +
               Statement(depth + 1) + "}" + Eol();
      case 5:
        return Pad() + "switch (c) { case '}': break; default: " +
               Statement(depth + 1) + "}" + Eol();
      case 6:
        return Pad() + "auto l = [&](int v) { return v + 1; };" + Eol();
      case 7:
        return "#ifdef A" + Eol() + Pad() + "while (a) {" + Eol() + "#else" +
               Eol() + Pad() + "while (b) {" + Eol() + "#endif" + Eol() +
               Statement(depth + 1) + Pad() + "}" + Eol();
      default:
        return Pad() + "for (;;) {" + Statement(depth + 1) + "}" + Eol();
    }
  }

  std::string Body() {
    std::string s = "{" + Eol();
    const int n = Pick(5);
    for (int i = 0; i < n; ++i) s += Statement(0);
    return s + "}" + Eol();
  }

  std::string Header() {
    const char* headers[] = {
        "int f(int a)",
        "static const char *name(void)",
        "int A::get() const noexcept",
        "X::X(int a) : a_(a), b_{2}",
        "template <typename T = int> T max(T a, T b)",
        "bool operator<(const A& o) const",
        "auto g() -> std::vector<int>",
        "int old(a, b)"
        "\nint a;\nchar *b;",
        "[[nodiscard]] int h() &",
        "TEST(Suite, Case)",
    };
    return headers[Pick(10)];
  }

  std::string Item(int depth) {
    switch (depth > 2 ? 3 + Pick(5) : Pick(10)) {
      case 0:
        return "namespace n" + std::to_string(Pick(9)) + " {" + Eol() +
               Item(depth + 1) + Item(depth + 1) + "}  // n" + Eol();
      case 1:
        return "extern \"C\" {" + Eol() + Item(depth + 1) + "}" + Eol();
      case 2:
        return "class C : public B {" + Eol() + " public:" + Eol() +
               Item(depth + 1) + "  int m_{0};" + Eol() + "};" + Eol();
      case 3:
        return Comment() + Eol();
      case 4:
        return "#define M(x) \\" + Eol() + "  { x; }" + Eol();
      case 5:
        return "static const char *s = " + Literal() + ";" + Eol();
      case 6:
        return "int table[] = {1, 2, " + Literal() + "};" + Eol();
      default:
        return Header() + (Pick(2) ? " " : Eol()) + Body();
    }
  }

  std::mt19937 rng_;
  std::string eol_;
};

// Breaks a source the way half-edited or unusual code does.
std::string Mutate(std::string s, SourceGenerator& gen) {
  const char* inserts[] = {"{",
                           "}",
                           "(",
                           ")",
                           "\"",
                           "'",
                           "/*",
                           "*/",
                           "//",
                           "\n",
                           "\r",
                           "#if 0\n",
                           "#else\n",
                           "#endif\n",
                           "\\\n",
                           ";",
                           "R\"(",
                           ")\"",
                           "namespace m {",
                           "class K {",
                           "= ",
                           "#"};
  const int edits = 1 + gen.Pick(4);
  for (int i = 0; i < edits && !s.empty(); ++i) {
    const size_t at = static_cast<size_t>(gen.Pick(static_cast<int>(s.size())));
    switch (gen.Pick(3)) {
      case 0:
        s.erase(at, 1 + gen.Pick(12));
        break;
      case 1:
        s.insert(at, inserts[gen.Pick(22)]);
        break;
      default: {
        const size_t len = 1 + gen.Pick(40);
        s.insert(at, s.substr(at, len));
        break;
      }
    }
  }
  return s;
}

std::string Convert(const std::string& source, FakeConverter& converter) {
  TextConversionOptions options;
  options.text_mode = TextMode::GbMode;
  std::string written;
  ConvertInto(source, options, converter, &written);
  return written;
}

TEST(NothingLostTest, GeneratedAndMutatedSources) {
  int bodies = 0;
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    SourceGenerator gen(seed);
    const std::string generated = gen.File();
    for (const std::string& source : {generated, Mutate(generated, gen)}) {
      FakeConverter converter(Marked);
      const std::string output = Convert(source, converter);
      bodies += static_cast<int>(converter.calls().size());
      ASSERT_EQ(SignificantOfOutput(output), Significant(source, false))
          << "seed " << seed << ", source:\n"
          << source << "\noutput:\n"
          << output;
    }
  }
  EXPECT_GT(bodies, 1000) << "the generator makes functions";
}

}  // namespace
}  // namespace qvb
