// `vons convert --active-only` with -D and -U: only the compiled branches
// drawn, in text and pictures alike, one file or a tree; the text around
// the bodies as it was.
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "vons_fixture.h"

namespace qvb {
namespace {

constexpr char kSource[] =
    "#define FAST 1\n"
    "int pick(int x)\n"
    "{\n"
    "#ifdef _WIN32\n"
    "  x = win(x);\n"
    "#elif defined(__linux__)\n"
    "  x = lin(x);\n"
    "#else\n"
    "  x = other(x);\n"
    "#endif\n"
    "#if FAST\n"
    "  if (x > 0)\n"
    "    return 1;\n"
    "#else\n"
    "  return slow(x);\n"
    "#endif\n"
    "  return 0;\n"
    "}\n";

class VonsActiveOnlyTest : public VonsTest {
 protected:
  std::string source_ = temp_.Write("pick.c", kSource);
};

bool Has(const std::string& text, const char* what) {
  return text.find(what) != std::string::npos;
}

TEST_F(VonsActiveOnlyTest, OnlyTheCompiledBranchesAreDrawn) {
  struct Case {
    std::vector<std::string> flags;
    std::vector<const char*> drawn;
    std::vector<const char*> left_out;
  } cases[] = {
      // Today's rows: every branch with its directive.
      {{}, {"#ifdef _WIN32", "win(x)", "lin(x)", "slow(x)"}, {}},
      // Without the build's flags only what the file itself decides.
      {{"--active-only"},
       {"#ifdef _WIN32", "win(x)", "lin(x)", "x > 0"},
       {"slow(x)", "#if FAST"}},
      // With them, a name they do not define is not defined; -U after -D
      // takes it back, as compilers read them.
      {{"--active-only", "-D", "__linux__"},
       {"lin(x)", "x > 0"},
       {"win(x)", "other(x)", "#ifdef", "#elif", "slow(x)"}},
      // The file's own #define FAST 1 outranks the command line's, as it
      // does for a compiler.
      {{"--active-only", "-D__linux__", "-U__linux__", "-D", "FAST=0"},
       {"other(x)", "x > 0"},
       {"lin(x)", "slow(x)"}},
      {{"--active-only", "-D", "_WIN32", "--format", "svg"},
       {"win(x)", "x &gt; 0"},
       {"lin(x)", "slow(x)"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"convert", source_};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const ProcessResult r = Vons(args);
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* w : c.drawn) EXPECT_TRUE(Has(r.out, w)) << w;
    for (const char* w : c.left_out) EXPECT_FALSE(Has(r.out, w)) << w;
    // The text outside the body stays whatever is drawn.
    if (c.flags.empty() || c.flags.back() != "svg") {
      EXPECT_EQ(r.out.rfind("#define FAST 1\r\nint pick(int x)\r\n", 0), 0u);
    }
  }
}

TEST_F(VonsActiveOnlyTest, ATreeTakesTheFlagsForEveryFile) {
  std::filesystem::create_directory(dir_ + "src");
  temp_.Write("src/a.c", kSource);
  temp_.Write("src/b.c", "int b(void)\n{\n#if 0\n  dead();\n#endif\n}\n");
  const ProcessResult r = Vons({"convert", dir_ + "src", "-o", dir_ + "out",
                                "--active-only", "-D", "__linux__"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string a = ReadFile(dir_ + "out/a.c.ns.txt");
  EXPECT_TRUE(Has(a, "lin(x)"));
  EXPECT_FALSE(Has(a, "win(x)"));
  EXPECT_FALSE(Has(ReadFile(dir_ + "out/b.c.ns.txt"), "dead()"));
}

// Each file takes its own entry's flags, the command line's after them; a
// file the database does not name takes the command line's alone.
TEST_F(VonsActiveOnlyTest, TheBuildsOwnFlagsChooseForEachFile) {
  std::filesystem::create_directories(dir_ + "build");
  std::filesystem::create_directories(dir_ + "src");
  temp_.Write("src/a.c", kSource);
  temp_.Write("src/b.c", kSource);
  temp_.Write("src/c.c", kSource);
  // a.c: Linux by a quoted -D; b.c: Windows through a header the build
  // includes first (its guard and a conditional of its own read as well).
  temp_.Write("src/config.h",
              "#ifndef CONFIG_H\n#define CONFIG_H\n#if 1\n#define _WIN32 1\n"
              "#endif\n#endif\n");
  temp_.Write(
      "build/compile_commands.json",
      "[{\"directory\": \"" + dir_ +
          "build\", \"file\": \"../src/a.c\","
          " \"command\": \"cc '-D__linux__=1' -DFAST_OFF -c ../src/a.c\"},"
          " {\"directory\": \"" +
          dir_ +
          "src\", \"file\": \"b.c\","
          " \"arguments\": [\"cc\", \"-include\", \"config.h\", \"-c\", "
          "\"b.c\"]}]");
  const ProcessResult r =
      Vons({"convert", dir_ + "src", "-o", dir_ + "out", "--active-only",
            "--compile-commands", dir_ + "build"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string a = ReadFile(dir_ + "out/a.c.ns.txt");
  const std::string b = ReadFile(dir_ + "out/b.c.ns.txt");
  const std::string c = ReadFile(dir_ + "out/c.c.ns.txt");
  EXPECT_TRUE(Has(a, "lin(x)") && !Has(a, "win(x)") && !Has(a, "other(x)"));
  EXPECT_TRUE(Has(b, "win(x)") && !Has(b, "lin(x)")) << b;
  // Not in the database, yet a database was given: a build is described,
  // so names nobody defines are not defined.
  EXPECT_TRUE(Has(c, "other(x)") && !Has(c, "lin(x)")) << c;
  // The command line comes after the entry's flags.
  const ProcessResult one =
      Vons({"convert", dir_ + "src/a.c", "--active-only", "--compile-commands",
            dir_ + "build/compile_commands.json", "-U", "__linux__"});
  ASSERT_EQ(one.exit_code, 0) << one.err;
  EXPECT_TRUE(Has(one.out, "other(x)")) << one.out;
}

// Without --active-only a picture draws every branch, and greys out the
// code of those known not to be compiled: #if 0 always, the others as the
// build's flags tell.
TEST_F(VonsActiveOnlyTest, PicturesGreyOutWhatIsNotCompiled) {
  const std::string source = temp_.Write(
      "grey.c",
      "int f(int x)\n{\n#ifdef _WIN32\n  x = win(x);\n#else\n"
      "  x = other(x);\n#endif\n#if 0\n  dead(x);\n#endif\n  return x;\n}\n");
  auto muted = [](const std::string& svg, const std::string& text) {
    return Has(svg, ("class=\"off\" fill=\"#9a9a9a\" xml:space=\"preserve\">" +
                     text + "</text>")
                        .c_str());
  };
  const ProcessResult own = Vons({"convert", source, "--format", "svg"});
  ASSERT_EQ(own.exit_code, 0) << own.err;
  EXPECT_TRUE(muted(own.out, "dead(x);")) << own.out;
  EXPECT_FALSE(muted(own.out, "x = win(x);"));
  EXPECT_FALSE(muted(own.out, "x = other(x);"));
  EXPECT_TRUE(Has(own.out, "#ifdef _WIN32"));
  const ProcessResult linux_build =
      Vons({"convert", source, "--format", "svg", "-D", "__linux__"});
  ASSERT_EQ(linux_build.exit_code, 0) << linux_build.err;
  EXPECT_TRUE(muted(linux_build.out, "x = win(x);"));
  EXPECT_FALSE(muted(linux_build.out, "x = other(x);"));
  EXPECT_TRUE(muted(linux_build.out, "dead(x);"));
  // PNG and PDF paint the same figure.
  for (const char* format : {"png", "pdf"}) {
    const ProcessResult r = Vons({"convert", source, "--format", format, "-D",
                                  "__linux__", "-o", dir_ + "grey." + format});
    EXPECT_EQ(r.exit_code, 0) << format << r.err;
  }
}

TEST_F(VonsActiveOnlyTest, BadFlagsAreUsageErrors) {
  struct Case {
    std::vector<std::string> flags;
    const char* err;
  } cases[] = {
      {{"-D", "X"},
       "vons: -D, -U and --compile-commands choose the branches "
       "--active-only draws (and pictures grey out); add --active-only or "
       "--format\n"},
      {{"--active-only", "-D", "1X"},
       "vons: invalid -D argument \"1X\": it does not begin with a macro "
       "name\n"},
      {{"--active-only", "-U", "X=1"},
       "vons: invalid -U argument \"X=1\": it is not a macro name\n"},
      {{"--active-only", "--compile-commands", "/nonexistent/db.json"},
       "vons: cannot open /nonexistent/db.json: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"convert", source_};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const ProcessResult r = Vons(args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace qvb
