// `vons list`, run as the real binary.
#include <string>

#include "gtest/gtest.h"
#include "vons_fixture.h"

namespace qvb {
namespace {

TEST_F(VonsTest, ListNamesEveryFunctionWithItsLine) {
  const std::string a = temp_.Write("a.cc",
                                    "// a comment { }\n"
                                    "int f(void) { return 0; }\n"
                                    "struct A {\n"
                                    "  ~A() { }\n"
                                    "};\n"
                                    "A::~A()\n"
                                    "{\n"
                                    "}\n"
                                    "int (*pick(int\n"
                                    "           which))(void) { return 0; }\n"
                                    "void open(void) {\n");
  const std::string b = temp_.Write("b.c", "static int g(int x)\r\n{ }\r\n");
  // A declarator that hides the name gives the declaration on one line.
  ProcessResult r = Vons({"list", a, b});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, a + ":2: f\n" + a + ":4: ~A\n" + a + ":6: A::~A\n" + a +
                       ":9: int (*pick(int which))(void)\n" + a +
                       ":11: open\n" + b + ":1: g\n");

  // A file that cannot be read is named and the others still listed.
  ProcessResult missing = Vons({"list", dir_ + "none.c", b});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "vons: cannot open " + dir_ +
                             "none.c: No such file or directory\n");
  EXPECT_EQ(missing.out, b + ":1: g\n");

  ProcessResult help = Vons({"help", "list"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("FILE:LINE: NAME"), std::string::npos) << help.out;
  ProcessResult none = Vons({"list"});
  EXPECT_EQ(none.exit_code, 2);
}

TEST_F(VonsTest, AlternativeHeadersNameOneBody) {
  // Each branch of the conditional opens the same body under its own name;
  // a compiler takes the first, the other stays in the body's first cell.
  const std::string a = temp_.Write("a.c",
                                    "#ifdef WRAPPED\n"
                                    "int umain(int c) {\n"
                                    "#elif defined(TESTS)\n"
                                    "static int\n"
                                    "test_main(int c) {\n"
                                    "#else\n"
                                    "int main(int c) {\n"
                                    "#endif\n"
                                    "  return c;\n"
                                    "}\n"
                                    "int other(void) { return 1; }\n"
                                    "#if WIDE\n"
                                    "long wide(long x) {\n"
                                    "#else\n"
                                    "int wide(int x) {\n"
                                    "#endif\n"
                                    "  return x;\n"
                                    "}\n");
  ProcessResult list = Vons({"list", a});
  EXPECT_EQ(list.exit_code, 0) << list.err;
  EXPECT_EQ(list.out, a + ":2: umain\n" + a + ":4: test_main\n" + a +
                          ":7: main\n" + a + ":11: other\n" + a +
                          ":13: wide\n");

  // Any of the names chooses the body, shown under the header a compiler
  // takes.
  ProcessResult by_main = Vons({"convert", a, "--utf8", "--function", "main"});
  EXPECT_EQ(by_main.exit_code, 0) << by_main.err;
  EXPECT_EQ(by_main.out.rfind("int umain(int c)\r\n\u250C", 0), 0u)
      << by_main.out;
  EXPECT_EQ(by_main.out.find("int other"), std::string::npos) << by_main.out;
  for (const char* name : {"umain", "test_main"}) {
    ProcessResult chosen = Vons({"convert", a, "--utf8", "--function", name});
    EXPECT_EQ(chosen.exit_code, 0) << name << ": " << chosen.err;
    EXPECT_EQ(chosen.out, by_main.out) << name;
  }
}

}  // namespace
}  // namespace qvb
