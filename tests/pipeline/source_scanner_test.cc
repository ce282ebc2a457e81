/*
 * Tests a scanner that copies C and C++ source to a writer until it reaches the opening brace of a
 * function body, and reports the header it found there. ScanOnce makes one ScanToFunction call and
 * shows three things: the text written, whether a header was found, and the unread remainder.
 * Bodies lists every body in order by running ScanToFunction, then CollectFunctionBody, then
 * ResumeAfterBody, and scanning again. The cases pin down several things: line ends (LF and lone
 * CR become CR LF), comments, directives, literals and preprocessor conditionals, and which braces
 * open no body.
 */
#include "pipeline/source_scanner.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pipeline/body_collector.h"
#include "platform/byte_stream.h"

namespace qvb {
namespace {

// Scans `source` once: what was written, whether a body opened, and what
// the body collector would read next.
struct ScanOnceResult {
  // The bytes the writer passed to the memory sink, so every line end shows as CR LF.
  std::string written;
  bool found;
  // The source from the lexer's position on. When a header was found, this is what follows the
  // opening brace; otherwise the lexer has reached the end and this is empty.
  std::string rest;
};

ScanOnceResult ScanOnce(const std::string& source) {
  std::string out;
  // The sink appends to out, which lives until the function returns and so outlives the writer.
  TextWriter writer(MemorySink(&out));
  SourceLexer lexer(source);
  SourceScanner scanner;
  const ScanResult r = scanner.ScanToFunction(lexer, writer);
  // The header line is written only for a found header. It ends the written text with CR LF after
  // the declaration and drops any blanks before the brace: "int f(void)  {x}" gives "int
  // f(void)\r\n".
  if (r.found) WriteHeaderLine(r, writer);
  // The writer is flushed before out is read, so the returned text holds everything written.
  writer.Flush();
  // position() is a byte offset into source, so substr gives exactly the bytes not yet read. For
  // "int f(void)\n{ x }" it points just past the brace and rest is " x }".
  return {out, r.found, source.substr(lexer.position())};
}

// The body text of every body found in `source`, in order; a body that
// never closes as "open:" and its raw bytes.
std::vector<std::string> Bodies(const std::string& source) {
  std::string out;
  TextWriter writer(MemorySink(&out));
  SourceLexer lexer(source);
  SourceScanner scanner;
  std::vector<std::string> bodies;
  // found is assigned in the loop condition, so each turn starts a new scan from where the last
  // body ended. The loop ends on the first scan that reaches the end of the source without a
  // header.
  for (ScanResult found;
       (found = scanner.ScanToFunction(lexer, writer)).found;) {
    // function_try makes the collector take the try statement and its catch handlers as the body.
    // The function-try-block cases below show this, expecting "try { ... } catch (...) { ... } }"
    // as one body.
    CollectedBody body = CollectFunctionBody(lexer, found.function_try);
    // The conditionals the collector met inside the body are handed back to the scanner before it
    // scans again. This keeps its #if state in step when a body ends inside a conditional that the
    // body opened.
    scanner.ResumeAfterBody(body.conditionals);
    // A body that never closes is stored as "open:" plus its raw bytes, so it cannot be mistaken
    // for a closed body with the same text.
    bodies.push_back(body.closed ? body.body_text
                                 : "open:" + std::string(body.raw));
  }
  return bodies;
}

using List = std::vector<std::string>;

// Each row runs ScanOnce on its own source. rest shows where the scan stopped: just past the brace
// when found is true, and at the end when it is false.
TEST(SourceScannerTest, CopiesTextAndStopsAfterTheBrace) {
  // name labels a failure, and written is the exact output including the CR LF conversion. In the
  // K&R row, "int f(a) int a; { }\n" keeps "int a;" in the header, and rest " }\n" keeps its LF
  // because copying stopped at the brace.
  struct Case {
    const char* name;
    std::string source;
    std::string written;
    bool found;
    std::string rest;
  } cases[] = {
      {"empty source", "", "", false, ""},
      {"last line without line end", "int a;\nint b;", "int a;\r\nint b;",
       false, ""},
      {"LF becomes CR LF", "a\nb\n", "a\r\nb\r\n", false, ""},
      {"trailing blanks of ordinary lines stay", "a  \t\n", "a  \t\r\n", false,
       ""},
      {"a lone CR ends a line and keeps what follows", "a\rkept\nb\n",
       "a\r\nkept\r\nb\r\n", false, ""},
      {"header with brace on its line", "int f(void)  {x}", "int f(void)\r\n",
       true, "x}"},
      {"header with brace on the next line", "int f(void)\n{ x }",
       "int f(void)\r\n", true, " x }"},
      {"header split over lines", "int\nf(int a,\n  int b) {}",
       "int\r\nf(int a,\r\n  int b)\r\n", true, "}"},
      {"a comment before the brace ends its line before the diagram",
       "int f(void) /* x */ {}", "int f(void) /* x */\r\n", true, "}"},
      {"prototype is no body", "int f(int);\n{a}", "int f(int);\r\n{a}", false,
       ""},
      {"initialiser is no body", "int a[] = {1, 2};\n", "int a[] = {1, 2};\r\n",
       false, ""},
      {"K&R parameter declarations", "int f(a) int a; { }\n",
       "int f(a) int a;\r\n", true, " }\n"},
      {"a second parenthesis pair sets the header again", "f(a) (b) {x}",
       "f(a) (b)\r\n", true, "x}"},
      {"brackets in literals at file scope do not count",
       "char *s = \")\"; char c = '('; int f() {}",
       "char *s = \")\"; char c = '('; int f()\r\n", true, "}"},
      {"line comment copied to the line end", "int x; // f() {\nint y;\n",
       "int x; // f() {\r\nint y;\r\n", false, ""},
      {"line comment on the last line", "// end", "// end", false, ""},
      {"line comment ending in a lone CR", "// a\rb\nc", "// a\r\nb\r\nc",
       false, ""},
      {"block comment over lines with CR LF and a lone CR",
       "/* a\r\nb\rXc */x\n", "/* a\r\nb\r\nXc */x\r\n", false, ""},
      {"block comment hides brackets", "/* f() { */ g() {}",
       "/* f() { */ g()\r\n", true, "}"},
      {"slash right after the opener keeps the comment open", "/*/ f() { */x\n",
       "/*/ f() { */x\r\n", false, ""},
      {"block comment cut off by the end", "/* open f() {", "/* open f() {",
       false, ""},
      {"directive copied with its blanks", "  #define F() {\nx\n",
       "  #define F() {\r\nx\r\n", false, ""},
      {"# after text is an ordinary byte", "a # b() {}", "a # b()\r\n", true,
       "}"},
      {"directive continuation", "#define A \\\n  f() {\nx\n",
       "#define A \\\r\n  f() {\r\nx\r\n", false, ""},
      {"backslash then blank does not continue", "#define A \\ \nf() {}",
       "#define A \\ \r\nf()\r\n", true, "}"},
      {"directive on the last line", "#endif", "#endif", false, ""},
      {"header survives comments and directives",
       "int f(void)\n// c\n#if 1\n{}", "int f(void)\r\n// c\r\n#if 1\r\n", true,
       "}"},
      {"0x1A-free text after a stray apostrophe", "#error don't\nint f() {}",
       "#error don't\r\nint f()\r\n", true, "}"},
  };
  // Every row is checked on all three fields, and the row name is streamed into each failure
  // message.
  for (const Case& c : cases) {
    ScanOnceResult r = ScanOnce(c.source);
    EXPECT_EQ(r.written, c.written) << c.name;
    EXPECT_EQ(r.found, c.found) << c.name;
    EXPECT_EQ(r.rest, c.rest) << c.name;
  }
}

// Two 400000-byte lines check that lines much longer than any small buffer come out whole. The
// second line is copied up to "()" and ends with CR LF in place of " {".
TEST(SourceScannerTest, LongLinesAreCopiedWhole) {
  std::string line(400000, 'x');
  ScanOnceResult r = ScanOnce(line + "\n" + line + "() {}");
  EXPECT_EQ(r.written, line + "\r\n" + line + "()\r\n");
  EXPECT_TRUE(r.found);
}

// Namespace, linkage and class braces open no body, so the functions inside them are still found.
// In the body text the line breaks and indents of ordinary statements become single blanks and the
// closing brace is kept: "{\n  return x_;\n}" gives "return x_; }". An empty body such as "Stack()
// : n_(0) {}" gives "}".
TEST(SourceScannerTest, FindsBodiesInsideScopes) {
  struct Case {
    const char* name;
    std::string source;
    List bodies;
  } cases[] = {
      {"namespace with free functions",
       "namespace n {\nint f() { return 1; }\nint g(int a) { return a; }\n}\n",
       {"return 1; }", "return a; }"}},
      {"nested and inline namespaces",
       "namespace a { namespace b::c { inline namespace v1 {\n"
       "void f() { x(); }\n} } }\nvoid g() { y(); }",
       {"x(); }", "y(); }"}},
      {"anonymous namespace", "namespace {\nvoid f() { x(); }\n}", {"x(); }"}},
      {"a macro between the name and the brace",
       "namespace std _GLIBCXX_VISIBILITY(default) {\nvoid f() { x(); }\n}",
       {"x(); }"}},
      {"linkage blocks",
       "extern \"C\" {\nint f(void) { return 0; }\n}\n"
       "extern \"C++\"\n{ void g() { y(); } }\nextern \"C\" int h() { z(); }",
       {"return 0; }", "y(); }", "z(); }"}},
      {"class with inline members, labels and data members",
       "class Stack {\n public:\n  Stack() : n_(0) {}\n"
       "  int size() const { return n_; }\n"
       "  void push(int v) noexcept { items_[n_++] = v; }\n"
       " private:\n  int n_;\n  int items_[8] = {0};\n};\n"
       "int after() { return 2; }",
       {"}", "return n_; }", "items_[n_++] = v; }", "return 2; }"}},
      {"nested classes, struct and union",
       "struct A { struct B { int f() { return 1; } }; union U { int g() "
       "{ return 2; } } u; };",
       {"return 1; }", "return 2; }"}},
      {"class heads with macros and attributes",
       "class Q_CORE_EXPORT QString { int size() const { return d; } };\n"
       "class EXPORT(x) Name : public Base<(N > 1)> { void f() { a(); } };\n"
       "struct alignas(16) V { float x() const { return x_; } };\n"
       "template <class T> struct H<T*> final { T* g() { return p; } };",
       {"return d; }", "a(); }", "return x_; }", "return p; }"}},
      {"function-try-blocks: the try statement whole, handlers included",
       "void f() try { a(); } catch (...) { b(); }\n"
       "A::A() try : m_(1), n_{2} {\n  a();\n}\n"
       "// the handlers\ncatch (E& e) /* first */ {\n  b(e);\n}\n"
       "catch (...) { throw; }\n"
       "auto g() -> int try { return 1; } catch (...) { return 0; }\n"
       "struct S { S() try { a(); } catch (...) { } };\n"
       "void h() try { a(); }\nint after() { return 2; }",
       {"try { a(); } catch (...) { b(); } }",
        "try { a(); } catch (E& e) { b(e); } catch (...) { throw; } }",
        "try { return 1; } catch (...) { return 0; } }",
        "try { a(); } catch (...) { } }", "try { a(); } }", "return 2; }"}},
      {"Qt class with properties and a brace-initialised member",
       "class W : public QObject {\n  Q_OBJECT\n"
       "  Q_PROPERTY(int value READ value)\n  QString m_name{\"x\"};\n"
       "public Q_SLOTS:\n  int value() const { return m_value; }\n};",
       {"return m_value; }"}},
  };
  // Bodies runs the whole scan, collect and resume loop on each source, and the row's list must
  // match in order and count.
  for (const Case& c : cases) EXPECT_EQ(Bodies(c.source), c.bodies) << c.name;
}

// Each header must end at its body's brace, even when it holds any of these: `=` or `>` in
// template defaults, parentheses in a declarator, a trailing return type, attributes, or tokens
// after the parameter list. In the digraph rows `<%` opens and `%>` closes the body, and the
// `<:0:>` and `%>` in it are kept as written.
TEST(SourceScannerTest, FindsBodiesAfterEveryKindOfHeader) {
  struct Case {
    const char* name;
    std::string source;
    List bodies;
  } cases[] = {
      {"out-of-class member",
       "int A::f() const {\n  return x_;\n}",
       {"return x_; }"}},
      {"template",
       "template <typename T> T max(T a, T b) { return b; }",
       {"return b; }"}},
      {"template defaults hold `=` and `>`",
       "template <typename T = std::vector<int>, int N = (3 > 2)>\n"
       "void f() { a(); }",
       {"a(); }"}},
      {"constructor with an initialiser list",
       "X::X(int a) : a_(a), b_{2} {\n  init();\n}\n"
       "Y::Y() : Base<T>{x}, c_() { }\nZ(A... a) : B(a)... { }",
       {"init(); }", "}", "}"}},
      {"operators",
       "bool operator<(const A& a, const A& b) { return a.v < b.v; }\n"
       "int operator()(int x) const { return x; }\n"
       "bool operator==(const A&) const { return true; }\n"
       "explicit operator bool() const { return ok_; }\n"
       "void* operator new[](size_t n) { return p; }",
       {"return a.v < b.v; }", "return x; }", "return true; }", "return ok_; }",
        "return p; }"}},
      {"trailing return types, qualifiers, attributes, requires",
       "auto f(int x) -> int { return x; }\n"
       "auto g() -> std::vector<int> { return {}; }\n"
       "[[nodiscard]] int h() & { return 1; }\n"
       "void k() && noexcept(true) override final { }\n"
       "template <class T> void m(T) requires C<T> { }\n"
       "void n() __attribute__((cold)) Q_DECL_NOTHROW { }",
       {"return x; }", "return {}; }", "return 1; }", "}", "}", "}"}},
      {"K&R definitions",
       "int f(a, b)\nint a;\nchar *b;\n{\n  return a;\n}\n"
       "main(argc, argv) int argc; char **argv; { return 0; }",
       {"return a; }", "return 0; }"}},
      {"functions returning structures and function pointers",
       "struct point make(int x) { return p; }\n"
       "void (*signal(int s, void (*h)(int)))(int) { return h; }",
       {"return p; }", "return h; }"}},
      {"macro-made headers and test cases",
       "TEST(Suite, Name) { EXPECT_TRUE(x); }\nDEFINE_HANDLER(foo) { go(); }",
       {"EXPECT_TRUE(x); }", "go(); }"}},
      {"digraphs",
       "int f(int a<:2:>) <% return a<:0:>; %>\n"
       "<:<:nodiscard:>:> int g() <% return 1; %>\n"
       "int (*pick(void))<:3:> <% return 0; %>",
       {"return a<:0:>; %>", "return 1; %>", "return 0; %>"}},
      {"a macro call without `;` before a function",
       "Q_DECLARE_METATYPE(Foo)\nstatic int f(void) { return 1; }",
       {"return 1; }"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Bodies(c.source), c.bodies) << c.name;
}

// Each source is followed by one real function. A brace from an initialiser, lambda, enum,
// concept, deleted or defaulted member, or braced declarator that was taken as a body would add an
// entry before "return 0; }".
TEST(SourceScannerTest, BracesThatOpenNoBody) {
  // Each holds no function body; the function after it is still found.
  const std::string cases[] = {
      "int a[] = {1, 2};",
      "T x{1, 2};",
      "std::vector<int> v{f(1), 2};",
      "struct S { int a; } s = {1};",
      "typedef struct { int (*fn)(void); } ops;",
      "enum E { A, B };",
      "enum class E : int { A = f(1) };",
      "auto l = [](int x) { return x; };",
      "static const auto g = [] { return 1; }();",
      "struct D { D() = default; void f() = delete; int m{f()}; };",
      "static_assert([] { return true; }(), \"x\");",
      "template <class T> concept C = requires (T a) { a.f(); };",
      "int a<:2:> = <% 1, 2 %>;",
      "auto l = <::>(int x) <% return x; %>;",
      "std::vector<::std::string> v{};",
      "void (*fp)(int){nullptr};",
      "int (&call)(int){f};",
      "void (C::*pm)(int) const {nullptr};",
      "int (*table[2])(int){};",
  };
  for (const std::string& source : cases) {
    EXPECT_EQ(Bodies(source + "\nint after() { return 0; }"),
              List{"return 0; }"})
        << source;
  }
}

// Both branches of an #ifdef and its #else are scanned, so a function defined in each branch
// yields a body for each. When the branches open a header or a block differently, the body starts
// at the first branch's brace. The other branch's lines then appear in the body text: in the
// second row, "#else\nint f(int a, int b) {" and "#endif" are part of f's body. An `#if 0` branch
// is skipped, but its #else is read.
TEST(SourceScannerTest, ConditionalsBranchLikeACompiler) {
  struct Case {
    const char* name;
    std::string source;
    List bodies;
  } cases[] = {
      {"a function in each branch",
       "#ifdef _WIN32\nint f() { return 1; }\n#else\nint f() { return 2; }\n"
       "#endif\nint g() { return 3; }",
       {"return 1; }", "return 2; }", "return 3; }"}},
      {"headers that differ in each branch",
       "#ifdef A\nint f(int a) {\n#else\nint f(int a, int b) {\n#endif\n"
       "  return a;\n}\nint g() { return 2; }",
       {"#else\nint f(int a, int b) { #endif\n return a; }", "return 2; }"}},
      {"parameter lists that differ in each branch",
       "#if A\nvoid f(int a,\n#else\nvoid f(long a,\n#endif\n  int b) {\n"
       "  x();\n}\nint g() { return 1; }",
       {"x(); }", "return 1; }"}},
      {"a block opened differently in each branch",
       "void f() {\n#ifdef A\n  if (a) {\n#else\n  if (b) {\n#endif\n"
       "    x();\n  }\n}\nint g() { return 1; }",
       {"#ifdef A\n if (a) { #else\n if (b) { #endif\n x(); } }",
        "return 1; }"}},
      {"#if 0 holds broken code",
       "#if 0\nvoid old( {\n#endif\nint g() { return 1; }",
       {"return 1; }"}},
      {"#if 0 with a live #else",
       "#if 0\nint f() {\n#else\nint f(int x) {\n#endif\n  return 1;\n}\n"
       "int g() { return 2; }",
       {"#else\nint f(int x) { #endif\n return 1; }", "return 2; }"}},
      {"a linkage block opened in its own conditional",
       "#ifdef __cplusplus\nextern \"C\" {\n#endif\nint f(void) { return 1; }\n"
       "#ifdef __cplusplus\n}\n#endif\nint g(void) { return 2; }",
       {"return 1; }", "return 2; }"}},
      {"a body that ends inside a conditional opened in it",
       "void f() {\n#ifdef A\n  a();\n}\n#else\n  b();\n}\n#endif\n"
       "int g() { return 2; }",
       {"#ifdef A\n a(); }", "return 2; }"}},
  };
  // The last row depends on ResumeAfterBody. f's body closes at the "}" in the #ifdef A branch,
  // and the #else branch with its second "}" must not be taken as code, or g would be lost.
  for (const Case& c : cases) EXPECT_EQ(Bodies(c.source), c.bodies) << c.name;
}

// The source nests 200 levels of "#if A" each opening a namespace, closed by 200 "}" lines each
// followed by an #else holding "int x;". Past the scanner's depth limit the directives are read as
// if absent. The test expects exactly the two bodies of f and g.
TEST(SourceScannerTest, DeepConditionalsAreReadAsIfAbsentBeyondALimit) {
  std::string source;
  for (int i = 0; i < 200; ++i) source += "#if A\nnamespace n {\n";
  source += "int f() { return 1; }\n";
  for (int i = 0; i < 200; ++i) source += "}\n#else\nint x;\n#endif\n";
  source += "int g() { return 2; }\n";
  EXPECT_EQ(Bodies(source), (List{"return 1; }", "return 2; }"}));
}

// name keeps `::` qualifiers and operator tokens but not the parameters. In the template row only
// "max" is given, and the declarator "(*signal(int s))(int)" gives an empty name. declaration
// keeps the header's own line breaks and a constructor's initialiser list, but drops the blanks
// before the brace.
TEST(SourceScannerTest, NamesTheFunctionAndItsDeclaration) {
  struct Case {
    std::string source;
    std::string name;
    std::string declaration;
  } cases[] = {
      {"int f(void) {}", "f", "int f(void)"},
      {"static int\nlong_name(int a)  \n{ }", "long_name",
       "static int\nlong_name(int a)"},
      {"int A::B::get() const { }", "A::B::get", "int A::B::get() const"},
      {"template <class T> T X<T>::max(T a) { }", "max",
       "template <class T> T X<T>::max(T a)"},
      {"bool A::operator==(const A&) const { }",
       "A::operator==", "bool A::operator==(const A&) const"},
      {"int operator()(int x) { }", "operator()", "int operator()(int x)"},
      {"X::X(int a) : a_(a) { }", "X::X", "X::X(int a) : a_(a)"},
      {"int old(a) int a; { }", "old", "int old(a) int a;"},
      {"void (*signal(int s))(int) { }", "", "void (*signal(int s))(int)"},
      {"namespace n { int g() { } }", "g", "int g()"},
  };
  for (const Case& c : cases) {
    std::string out;
    TextWriter writer(MemorySink(&out));
    SourceLexer lexer(c.source);
    SourceScanner scanner;
    const ScanResult r = scanner.ScanToFunction(lexer, writer);
    // ASSERT stops the test at the first source where no header was found, since name and
    // declaration mean nothing then.
    ASSERT_TRUE(r.found) << c.source;
    EXPECT_EQ(r.name, c.name) << c.source;
    EXPECT_EQ(r.declaration, c.declaration) << c.source;
  }
}

TEST(SourceScannerTest, HeaderLineIsWhereTheDeclarationStarts) {
  std::string out;
  TextWriter writer(MemorySink(&out));
  const std::string source =
      "// one\n"
      "template <class T>\n"
      "int\n"
      "f(T x)\n"
      "{ return 1; }\n"
      "int g(a)\n"
      "  int a;\n"
      "{ return a; }\n";
  SourceLexer lexer(source);
  SourceScanner scanner;
  std::vector<int> lines;
  for (ScanResult r; (r = scanner.ScanToFunction(lexer, writer)).found;) {
    lines.push_back(r.header_line);
    // The collected body is not used here. The call only moves the lexer past the body, so the
    // next scan starts after it and does not see the body's braces.
    CollectFunctionBody(lexer);
  }
  EXPECT_EQ(lines, (std::vector<int>{2, 6}));
}

}  // namespace
}  // namespace qvb
