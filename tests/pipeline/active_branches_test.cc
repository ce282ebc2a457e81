#include "pipeline/active_branches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline/source_walk.h"

namespace qvb {
namespace {

// Every function's body text of `source` as ActiveBranches leaves it, with
// `defines` (-D arguments) known; bodies in source order, joined by " | ".
// Without defines, as without the build's flags, a name nobody defined is
// unknown; with them, it is not defined.
std::string Compiled(const std::string& source,
                     const std::vector<std::string>& defines = {}) {
  MacroTable macros;
  macros.SetUnlistedUnknown(defines.empty());
  for (const std::string& d : defines) macros.ApplyDefineOption(d);
  ActiveBranches branches(std::move(macros));
  struct Visitor : FunctionVisitor {
    Visitor(std::string_view s, ActiveBranches& b) : source(s), branches(b) {}
    void OnFunction(const FoundFunction& f) override {
      std::vector<size_t> origins;
      const std::string text = branches.Filter(source, f.body_begin, f.body_end,
                                               f.body_text, &origins);
      EXPECT_EQ(origins.size(), text.size());
      for (size_t i = 0; i < origins.size(); ++i) {
        if (text[i] != f.body_text[origins[i]] && text.substr(i, 2) != "if") {
          ADD_FAILURE() << "byte " << i << " of " << text;
          break;
        }
      }
      // Blanks are the normaliser's business; only the words matter here.
      std::string words;
      for (char c : text) {
        if (c == '\n') c = '/';
        if (c == ' ' && (words.empty() || words.back() == ' ')) continue;
        words += c;
      }
      out += (out.empty() ? "" : " | ") + words;
    }
    std::string_view source;
    ActiveBranches& branches;
    std::string out;
  } visitor(source, branches);
  WalkSource(source, {}, visitor);
  return visitor.out;
}

TEST(ActiveBranchesTest, OnlyWhatIsCompiledStays) {
  struct Case {
    const char* source;
    std::vector<std::string> defines;
    const char* compiled;
  } cases[] = {
      // Known without any flag.
      {"void f(void) {\n a();\n#if 0\n b();\n#endif\n c();\n}\n",
       {},
       "a(); c(); }"},
      {"void f(void) {\n#if 1\n a();\n#else\n b();\n#endif\n}\n", {}, "a(); }"},
      // Undetermined: as written.
      {"void f(void) {\n#ifdef W\n a();\n#else\n b();\n#endif\n}\n",
       {},
       "#ifdef W/ a(); #else/ b(); #endif/}"},
      {"void f(void) {\n#if HAS(x)\n a();\n#endif\n}\n",
       {},
       "#if HAS(x)/ a(); #endif/}"},
      // With the build's flags, a name they do not define is not defined.
      {"void f(void) {\n#ifdef _WIN32\n a();\n#else\n b();\n#endif\n}\n",
       {"__linux__"},
       "b(); }"},
      // Decided by the command line.
      {"void f(void) {\n#ifdef W\n a();\n#else\n b();\n#endif\n}\n",
       {"W"},
       "a(); }"},
      {"void f(void) {\n#if V > 2\n a();\n#elif V > 1\n b();\n#else\n c();\n"
       "#endif\n}\n",
       {"V=2"},
       "b(); }"},
      // Undetermined from an #elif on: what is left opens with an #if.
      {"void f(void) {\n#if 0\n a();\n#elif X(1)\n b();\n#else\n c();\n"
       "#endif\n}\n",
       {},
       "#if X(1)/ b(); #else/ c(); #endif/}"},
      // Nested: a conditional inside a branch not taken goes with it.
      {"void f(void) {\n#if 0\n#ifdef W\n a();\n#endif\n#else\n b();\n"
       "#endif\n}\n",
       {"W"},
       "b(); }"},
      // The file's own #define and #undef count from their line on, also
      // across bodies; under an undetermined condition they make the
      // macro unknown.
      {"#define FAST 1\nvoid f(void) {\n#if FAST\n a();\n#endif\n}\n"
       "#undef FAST\nvoid g(void) {\n#if FAST\n b();\n#endif\n}\n",
       {},
       "a(); } | }"},
      {"#ifdef W\n#define FAST 1\n#endif\nvoid f(void) {\n#if FAST\n a();\n"
       "#endif\n}\n",
       {},
       "#if FAST/ a(); #endif/}"},
      {"void f(void) {\n#define IN 1\n#if IN\n a();\n#endif\n}\n"
       "void g(void) {\n#if IN\n b();\n#endif\n}\n",
       {},
       "#define IN 1/ a(); } | b(); }"},
      // A conditional around the functions.
      {"#ifdef W\nvoid f(void) {\n#else\nvoid f(int x) {\n#endif\n a();\n"
       "#ifdef W\n b();\n#endif\n}\n",
       {"W"},
       "a(); b(); }"},
      // A conditional that ends inside the body which began before it.
      {"#if 1\nvoid f(void) {\n a();\n#else\n b();\n#endif\n c();\n}\n",
       {},
       "a(); c(); }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Compiled(c.source, c.defines), c.compiled) << c.source;
  }
}

// The last closing brace stays even when the branch it stands in is not
// compiled, so the body stays a body.
TEST(ActiveBranchesTest, TheBodyKeepsItsEnd) {
  EXPECT_EQ(Compiled("void f(void) {\n a();\n#ifdef W\n b();\n}\n#else\n}\n"
                     "#endif\nint x;\n",
                     {"OTHER"}),
            "a(); }");
}

}  // namespace
}  // namespace qvb
