// End-to-end tests of the real `vons` binary.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "platform/utf8.h"
#include "process.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/terminal_columns.h"
#include "vons_fixture.h"

namespace qvb {
namespace {

namespace fs = std::filesystem;

// Folder of the command-line test data; names such as the goldens and the Chinese sources are
// appended to it directly, so the trailing slash is needed.
const std::string kData = std::string(QVB_TEST_DATA) + "/cli/";
const std::string kExamples = QVB_EXAMPLES;
// Bytes that a text file written with -o begins with and standard output never carries; tests
// compare a file with these plus the printed text.
const std::string kMark = "\xEF\xBB\xBF";
const std::string kUtf8Corner = "\xE2\x94\x8C";  // ┌ in UTF-8
const std::string kGbCorner = "\xA9\xB0";        // ┌ in GB2312
// Comment text of the Chinese sample sources in UTF-8; kChineseGbk holds the GBK bytes the same
// comment is expected to come out as.
const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";
// Text inside bodies free of bytes that equal box codes, which the diagram
// writer would turn into glyphs.
const std::string kBodyTextUtf8 = "\xE6\xB1\x89\xE5\xAD\x97";
// GBK bytes expected for the body text in GB mode or from the GBK source, paired with
// kBodyTextUtf8.
const std::string kBodyTextGbk = "\xBA\xBA\xD7\xD6";

// Converts each entry of the examples folder with --utf8 and compares it byte for byte with
// golden/<name>.ns.txt; a missing golden stops the test at once, so every new example needs its
// golden.
TEST_F(VonsTest, ExamplesMatchTheirGoldenOutputs) {
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    const std::string name = entry.path().filename();
    const std::string golden = kData + "golden/" + name + ".ns.txt";
    ASSERT_TRUE(fs::exists(golden)) << "no golden output for " << name;
    ProcessResult r =
        Vons({"convert", entry.path(), "--utf8", "-o", dir_ + "out.txt"});
    ASSERT_EQ(r.exit_code, 0) << name << ": " << r.err;
    // out.txt is shared by all entries; each run replaces it before it is read.
    EXPECT_EQ(ReadFile(dir_ + "out.txt"), ReadFile(golden)) << name;
    ++compared;
  }
  // At least three comparisons are required, so an empty or misplaced examples folder cannot pass
  // silently.
  EXPECT_GE(compared, 3);
}

// The same conversion goes to a file and to standard output; the file must equal the mark followed
// by exactly what was printed, and a run on a pipe must leave standard error empty.
TEST_F(VonsTest, StandardOutputIsTheFileWithoutTheByteOrderMark) {
  const std::string source = kExamples + "/queue.c";
  ProcessResult to_file = Vons({"convert", source, "-o", dir_ + "x.ns.txt"});
  ProcessResult to_stdout = Vons({"convert", source});
  ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
  ASSERT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(to_stdout.err, "");  // no progress on a pipe
  EXPECT_EQ(ReadFile(dir_ + "x.ns.txt"), kMark + to_stdout.out);

  // In GB mode file and standard output are identical, so the mark is written only in UTF-8 mode.
  ProcessResult gb_file = Vons({"convert", source, "--gb", "-o", dir_ + "gb"});
  ProcessResult gb_stdout = Vons({"convert", source, "--gb"});
  EXPECT_EQ(ReadFile(dir_ + "gb"), gb_stdout.out);
}

// The input "-" is read from the process's standard input, here fed parser.c's text; the result
// must equal converting the file by name.
TEST_F(VonsTest, StandardInputTakesTheSameRoad) {
  const std::string source = ReadFile(kExamples + "/parser.c");
  ProcessResult from_file = Vons({"convert", kExamples + "/parser.c"});
  ProcessResult from_stdin = Vons({"convert", "-"}, {}, source);
  ASSERT_EQ(from_stdin.exit_code, 0) << from_stdin.err;
  EXPECT_EQ(from_stdin.out, from_file.out);
}

// g's body opens but never closes; the run still exits 0, warns on standard error and copies g's
// text under a "Function Syntax Error" line instead of drawing it.
TEST_F(VonsTest, UnclosedBodiesAreReportedAndKeepTheirText) {
  const std::string source =
      "int f(void) { return 1; }\n"
      "\n"
      "int\n"
      "g(void)\n"
      "{\n"
      "  if (x) {\n"
      "  return 2;\n";
  const std::string path = temp_.Write("open.c", source);
  ProcessResult r = Vons({"convert", path});
  EXPECT_EQ(r.exit_code, 0);
  // The reported line is 3, where g's declaration starts with "int", not 5 where its brace stands.
  EXPECT_EQ(r.err, "vons: " + path + ":3: function body not closed\n");
  // Output lines end in CR LF, so every expected break is spelt \r\n.
  EXPECT_NE(r.out.find("g(void)\r\n\r\nFunction Syntax Error\r\n"
                       "{\r\n  if (x) {\r\n  return 2;\r\n"),
            std::string::npos)
      << r.out;

  ProcessResult piped = Vons({"convert", "-"}, {}, source);
  EXPECT_EQ(piped.exit_code, 0);
  // Read from standard input, the same warning names the source <stdin>.
  EXPECT_EQ(piped.err, "vons: <stdin>:3: function body not closed\n");
}

// Each case checks the comment text, the body text and the corner encoding separately: flags pick
// the corners, a GBK source keeps its GBK text even with --utf8, and with no flag LC_CTYPE
// outranks LANG, as the GB18030 case shows.
TEST_F(VonsTest, SourceEncodingsInEachMode) {
  struct Case {
    std::string file;
    std::vector<std::string> flags;
    std::map<std::string, std::optional<std::string>> env;
    std::string text;    // how the comment's Chinese text comes out
    std::string body;    // how the body's Chinese text comes out
    std::string corner;  // how a box corner comes out
  } cases[] = {
      {"chinese_utf8.c",
       {"--utf8"},
       {},
       kChineseUtf8,
       kBodyTextUtf8,
       kUtf8Corner},
      {"chinese_utf8.c", {"--gb"}, {}, kChineseGbk, kBodyTextGbk, kGbCorner},
      {"chinese_gbk.c", {"--utf8"}, {}, kChineseGbk, kBodyTextGbk, kUtf8Corner},
      {"chinese_gbk.c", {"--gb"}, {}, kChineseGbk, kBodyTextGbk, kGbCorner},
      // Without a flag the system locale decides: GB2312 only for Chinese
      // (simplified) in a GB character set.
      {"chinese_utf8.c",
       {},
       {{"LANG", "zh_CN.UTF-8"}},
       kChineseUtf8,
       kBodyTextUtf8,
       kUtf8Corner},
      {"chinese_utf8.c",
       {},
       {{"LANG", "zh_CN.GBK"}},
       kChineseGbk,
       kBodyTextGbk,
       kGbCorner},
      {"chinese_utf8.c",
       {},
       {{"LANG", "zh_CN"}},
       kChineseGbk,
       kBodyTextGbk,
       kGbCorner},
      {"chinese_gbk.c",
       {},
       {{"LANG", "zh_CN.GB18030"}, {"LC_CTYPE", "zh_CN.UTF-8"}},
       kChineseGbk,
       kBodyTextGbk,
       kUtf8Corner},
      {"chinese_utf8.c",
       {},
       {{"LANG", "zh_TW.UTF-8"}},
       kChineseUtf8,
       kBodyTextUtf8,
       kUtf8Corner},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"convert", kData + c.file};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    ProcessResult r = Vons(args, c.env);
    ASSERT_EQ(r.exit_code, 0) << c.file << ": " << r.err;
    // Comparing find with 0 requires the output to begin with the comment line, the signature and
    // a corner, with nothing such as a mark before them.
    EXPECT_EQ(r.out.find("/* " + c.text + " */\r\nint f(void)\r\n" + c.corner),
              0u)
        << c.file;
    EXPECT_NE(r.out.find("puts(\"" + c.body + "\");"), std::string::npos)
        << c.file;
    // A corner of the other encoding anywhere would mean the two box sets were mixed, so it must
    // be absent.
    const std::string other = c.corner == kGbCorner ? kUtf8Corner : kGbCorner;
    EXPECT_EQ(r.out.find(other), std::string::npos) << c.file;
  }
}

// A UTF-16 source with its mark, in either byte order, is converted as its
// UTF-8 text would be; a character GB2312 lacks (an emoji, four bytes in
// UTF-8) becomes '?' and the rest is still re-encoded.
TEST_F(VonsTest, Utf16SourcesAndCharactersBeyondGb) {
  const std::string utf8 = ReadFile(kData + "chinese_utf8.c");
  std::string little = "\xFF\xFE", big = "\xFE\xFF";
  // Builds two UTF-16 copies of the UTF-8 source: each code unit low byte first after FF FE, and
  // high byte first after FE FF, the standard marks of the two byte orders.
  for (char16_t unit : Utf8ToUtf16(utf8)) {
    little += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    big += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
  }
  temp_.Write("little.c", little);
  temp_.Write("big.c", big);
  // Expected output for each mode comes from the UTF-8 original, so a UTF-16 source passes only if
  // it converts exactly like its UTF-8 text.
  for (const char* mode : {"--utf8", "--gb"}) {
    ProcessResult expected = Vons({"convert", kData + "chinese_utf8.c", mode});
    ASSERT_EQ(expected.exit_code, 0) << expected.err;
    for (const char* file : {"little.c", "big.c"}) {
      ProcessResult r = Vons({"convert", dir_ + file, mode});
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.out, expected.out) << file << " " << mode;
    }
  }

  temp_.Write("emoji.c", "/* \xF0\x9F\x98\x80 " + utf8.substr(3));
  ProcessResult gb = Vons({"convert", dir_ + "emoji.c", "--gb"});
  EXPECT_EQ(gb.exit_code, 0) << gb.err;
  // The emoji has no GB2312 form and becomes '?', while the comment, corner and body text are
  // still re-encoded.
  EXPECT_EQ(
      gb.out.find("/* ? " + kChineseGbk + " */\r\nint f(void)\r\n" + kGbCorner),
      0u)
      << gb.out;
  EXPECT_NE(gb.out.find("puts(\"" + kBodyTextGbk + "\");"), std::string::npos);
}

// Text whose bytes equal box codes comes out whole in either mode, and in
// UTF-8 every row of a diagram takes the same columns on screen.
TEST_F(VonsTest, BodyTextStaysWholeAndBordersLineUp) {
  // The accented and Chinese strings sit both in a plain statement and in the two branches of an
  // if, so they fall into rows of different diagram shapes.
  const std::string path = temp_.Write(
      "text.c",
      "int f(void)\n"
      "{\n"
      "    puts(\"café ó ô ü ñ\");\n"
      "    if (x) { s = \"你好大来看拍\"; } else { t = \"乳俿\"; }\n"
      "}\n");
  ProcessResult utf8 = Vons({"convert", path, "--utf8"});
  ASSERT_EQ(utf8.exit_code, 0) << utf8.err;
  for (const char* text :
       {"puts(\"café ó ô ü ñ\");", "s = \"你好大来看拍\";", "t = \"乳俿\";"}) {
    EXPECT_NE(utf8.out.find(text), std::string::npos) << text << "\n"
                                                      << utf8.out;
  }
  // Splits the output at each CR LF and keeps the rows whose first two bytes are those that open
  // kUtf8Corner, the rows that begin with a box glyph, measuring each in screen columns.
  std::vector<size_t> widths;
  for (size_t at = 0; at < utf8.out.size();) {
    const size_t end = utf8.out.find("\r\n", at);
    const std::string row = utf8.out.substr(at, end - at);
    if (row.rfind("\xE2\x94", 0) == 0) widths.push_back(Columns(row));
    at = end + 2;
  }
  // At least five border rows must be found and all must have the first one's width, as Columns
  // counts it.
  ASSERT_GE(widths.size(), 5u) << utf8.out;
  EXPECT_EQ(std::count(widths.begin(), widths.end(), widths[0]),
            static_cast<long>(widths.size()))
      << utf8.out;

  // LANG=zh_CN.GBK without a flag selects GB mode, where the Chinese string's bytes include ones
  // equal to box codes.
  ProcessResult gb = Vons({"convert", path}, {{"LANG", "zh_CN.GBK"}});
  ASSERT_EQ(gb.exit_code, 0) << gb.err;
  // 你好大来看拍 in GBK: C4 is ─, C3 is ├, B4 ┤, C0 └, BF ┐, C5 ┼.
  EXPECT_NE(gb.out.find("s = \"\xC4\xE3\xBA\xC3\xB4\xF3\xC0\xB4\xBF\xB4"
                        "\xC5\xC4\";"),
            std::string::npos);
}

// Each case must fail with exit 1, a message naming the path and the system's reason, empty
// standard output and no output file; /proc/self/mem opens but fails to read, so the two wordings
// differ.
TEST_F(VonsTest, UnusableInputsFailNamingThePathAndWriteNothing) {
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {dir_ + "missing.c",
       "vons: cannot open " + dir_ + "missing.c: No such file or directory\n"},
      {"/proc/self/mem",
       "vons: cannot read /proc/self/mem: Input/output error\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = Vons({"convert", c.path, "-o", dir_ + "out.txt"});
    EXPECT_EQ(r.exit_code, 1) << c.path;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir_ + "out.txt")) << c.path;
  }
}

TEST_F(VonsTest, UnreachableServerFailsNamingTheHostAndKeepsTheOldOutput) {
  // A loopback address with the port from ClosedPort(); with VONS_SERVICE pointing there the
  // conversion is expected to fail.
  const std::string host = "127.0.0.1:" + std::to_string(ClosedPort());
  temp_.Write("out.txt", "the old diagrams");
  ProcessResult r = Vons(
      {"convert", kData + "chinese_utf8.c", "--utf8", "-o", dir_ + "out.txt"},
      {{"VONS_SERVICE", host}});
  // The failure is exit 1 and exactly one error line, starting with "vons: " and naming the host.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("vons: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(host), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // A failed conversion leaves the existing output file as it was.
  EXPECT_EQ(ReadFile(dir_ + "out.txt"), "the old diagrams");
  // Without -o the part converted before the failure is shown.
  ProcessResult shown = Vons({"convert", kData + "chinese_utf8.c", "--utf8"},
                             {{"VONS_SERVICE", host}});
  EXPECT_EQ(shown.exit_code, 1);
  // Without -o, standard output holds the comment and signature and stops before any diagram row.
  EXPECT_EQ(shown.out, "/* " + kChineseUtf8 + " */\r\nint f(void)\r\n");
}

// Four spellings of the input as -o: the path, a hard link, a symbolic link and a "./" path; each
// must be refused with exit 2 and the input left intact, so the check compares files rather than
// names.
TEST_F(VonsTest, NeverDestroysTheUsersFiles) {
  const std::string source = ReadFile(kExamples + "/queue.c");
  const std::string input = temp_.Write("ip.c", source);
  ::link(input.c_str(), (dir_ + "hard.c").c_str());
  ::symlink(input.c_str(), (dir_ + "soft.c").c_str());
  for (const std::string& same :
       {input, dir_ + "hard.c", dir_ + "soft.c", dir_ + "./ip.c"}) {
    ProcessResult r = Vons({"convert", input, "-o", same});
    EXPECT_EQ(r.exit_code, 2) << same;
    // The message quotes the output as the user spelt it.
    EXPECT_EQ(r.err, "vons: the output " + same +
                         " is the input file; choose another name\n");
    EXPECT_EQ(ReadFile(input), source);
  }

  // A new output replaces the old one whole and keeps its permissions; a
  // symbolic link stays a link to the new content; no file is left over.
  const std::string old = temp_.Write("old.txt", "old");
  ::chmod(old.c_str(), 0640);
  ::symlink(old.c_str(), (dir_ + "link.txt").c_str());
  // Writing through link.txt must replace old.txt, the link's target, and leave link.txt a
  // symbolic link.
  ProcessResult r = Vons({"convert", input, "-o", dir_ + "link.txt"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir_ + "link.txt"));
  EXPECT_EQ(ReadFile(old).rfind(kMark + "/* queue.c", 0), 0u);
  // The 0640 set by chmod reads back as owner read and write plus group read, so the replacement
  // kept the old mode.
  EXPECT_EQ(fs::status(old).permissions(), fs::perms::owner_read |
                                               fs::perms::owner_write |
                                               fs::perms::group_read);
  // Counting every entry catches a temporary file left from the replacement; only the five listed
  // below may remain.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 5);  // ip.c hard.c soft.c old.txt link.txt
}

// /dev/full accepts the open but fails every write with "No space left on device"; this part runs
// only where it is writable.
TEST_F(VonsTest, EveryWriteToStandardOutputIsChecked) {
  const std::string input = kExamples + "/queue.c";
  if (::access("/dev/full", W_OK) == 0) {
    // A shell is needed for the redirection; both a conversion and --help must report the failed
    // write and exit 1.
    ProcessResult full = RunProcess(
        {"/bin/sh", "-c", kVons + " convert '" + input + "' >/dev/full"},
        {{"VONS_SERVICE", std::nullopt}, {"LANG", "C.UTF-8"}});
    EXPECT_EQ(full.exit_code, 1);
    EXPECT_EQ(full.err,
              "vons: cannot write standard output: No space left on device\n");
    ProcessResult help =
        RunProcess({"/bin/sh", "-c", kVons + " --help >/dev/full"});
    EXPECT_EQ(help.exit_code, 1);
    EXPECT_EQ(help.err,
              "vons: cannot write standard output: No space left on device\n");
  }
  // A reader that goes away ends the run without a word.
  std::string big;
  // 3000 one-line functions give far more output than head reads, so vons is still writing after
  // its reader has exited.
  for (int i = 0; i < 3000; ++i)
    big += "int f" + std::to_string(i) + "() { return 1; }\n";
  const std::string path = temp_.Write("big.c", big);
  // The braces run vons, then echo its status into a file, because the pipeline's own status is
  // head's; standard error goes to a file as well.
  ProcessResult closed = RunProcess(
      {"/bin/sh", "-c",
       "{ " + kVons + " convert '" + path + "' 2>'" + dir_ +
           "err'; echo $? >'" + dir_ + "status'; } | head -c 1 >/dev/null"},
      {{"VONS_SERVICE", std::nullopt}, {"LANG", "C.UTF-8"}});
  // A reader that left is not reported, yet the status is 1.
  EXPECT_EQ(ReadFile(dir_ + "err"), "");
  EXPECT_EQ(ReadFile(dir_ + "status"), "1\n");
}

// A FIFO can be read only once, so converting it must match the regular file's output without a
// second read.
TEST_F(VonsTest, SourcesThatCanBeReadOnlyOnce) {
  const std::string source = ReadFile(kExamples + "/queue.c");
  ProcessResult from_file = Vons({"convert", kExamples + "/queue.c"});
  const std::string fifo = dir_ + "fifo.c";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // cat runs in the background to fill the FIFO while vons opens it for reading.
  ProcessResult from_fifo =
      RunProcess({"/bin/sh", "-c",
                  "cat '" + kExamples + "/queue.c' >'" + fifo + "' & " + kVons +
                      " convert '" + fifo + "'"},
                 {{"VONS_SERVICE", std::nullopt}, {"LANG", "C.UTF-8"}});
  EXPECT_EQ(from_fifo.exit_code, 0) << from_fifo.err;
  EXPECT_EQ(from_fifo.out, from_file.out);

  // /dev/zero never ends; it is refused as a device with exit 1.
  ProcessResult device = Vons({"convert", "/dev/zero"});
  EXPECT_EQ(device.exit_code, 1);
  EXPECT_EQ(device.err,
            "vons: cannot convert /dev/zero: it is a device, not a file\n");
}

// Misuses: an unknown option, no input, both encoding flags, an unknown command, no arguments, a
// port above 65535; each must exit 2 with a "vons: " message and nothing on standard output.
TEST_F(VonsTest, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"convert", "x.c", "--bogus"},
      {"convert"},
      {"convert", "x.c", "--gb", "--utf8"},
      {"frobnicate"},
      {},
      {"serve", "--port", "70000"},
  };
  for (const auto& args : cases) {
    ProcessResult r = Vons(args);
    EXPECT_EQ(r.exit_code, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(r.err.rfind("vons: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // A VONS_SERVICE whose port is not a number is a usage error too.
  ProcessResult bad_service =
      Vons({"convert", kData + "chinese_gbk.c"}, {{"VONS_SERVICE", "host:x"}});
  EXPECT_EQ(bad_service.exit_code, 2) << bad_service.err;
}

// An unknown command is named the same way alone or after help, and an empty -o is refused with a
// hint about "-".
TEST_F(VonsTest, CommandsAndOutputsAreNamedPlainly) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"frobnicate"},
       "vons: unknown command 'frobnicate'\nRun 'vons --help' for usage.\n"},
      {{"help", "frobnicate"},
       "vons: unknown command 'frobnicate'\nRun 'vons --help' for usage.\n"},
      {{"convert", "x.c", "-o", ""},
       "vons: -o needs a file name, or - for standard output\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = Vons(c.args);
    EXPECT_EQ(r.exit_code, 2) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.err, c.err);
  }
  ProcessResult help = Vons({"help"});
  EXPECT_EQ(help.exit_code, 0);
  ProcessResult convert_usage = Vons({"convert", "--help"});
  EXPECT_NE(convert_usage.out.find("--function"), std::string::npos);
  EXPECT_NE(help.out.find("convert"), std::string::npos);
  ProcessResult convert_help = Vons({"help", "convert"});
  EXPECT_EQ(convert_help.exit_code, 0);
  EXPECT_NE(convert_help.out.find("--utf8"), std::string::npos);

  // "-o -" means standard output, so it must equal a run without -o.
  ProcessResult dash = Vons({"convert", kExamples + "/queue.c", "-o", "-"});
  EXPECT_EQ(dash.exit_code, 0);
  EXPECT_EQ(dash.out, Vons({"convert", kExamples + "/queue.c"}).out);
}

TEST_F(VonsTest, WholeTreesConvertIntoAnOutputFolder) {
  const std::string src = dir_ + "src/";
  fs::create_directories(src + "a/deep");
  fs::create_directories(src + "b c");
  fs::copy_file(kExamples + "/queue.c", src + "a/deep/queue.c");
  fs::copy_file(kExamples + "/inventory.cpp",
                src +
                    "b c/\xC3\x9Cn\xC3\xAF c\xC3\xB6"
                    "d\xC3\xA9.CPP");
  fs::copy_file(kExamples + "/parser.c", src + "parser.h");
  temp_.Write("src/notes.txt", "not a source file");
  // a/loop resolves to src itself; following it unguarded would walk the tree again and again.
  fs::create_directory_symlink("..", src + "a/loop");  // walked once
  // A source that cannot be read fails alone.
  fs::create_symlink("/proc/self/mem", src + "a/unreadable.c");

  const std::string out = src + "out";  // inside the tree it converts
  ProcessResult r = Vons({"convert", src, "-o", out});
  // One unreadable source makes the run exit 1 while the others are still written; its message
  // names the path as the source and again inside the read error.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "vons: " + src + "a/unreadable.c: cannot read " + src +
                       "a/unreadable.c: Input/output error\n");
  std::vector<std::string> written;
  // Only three diagram files appear: notes.txt is skipped, nothing comes from a/loop, and the out
  // folder is not converted.
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (e.is_regular_file()) {
      written.push_back(fs::relative(e.path(), out).string());
    }
  }
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"a/deep/queue.c.ns.txt",
                                               "b c/\xC3\x9Cn\xC3\xAF c\xC3\xB6"
                                               "d\xC3\xA9.CPP.ns.txt",
                                               "parser.h.ns.txt"}));
  // Each diagram file is what one file's conversion writes.
  ProcessResult one =
      Vons({"convert", src + "a/deep/queue.c", "-o", dir_ + "queue.ns.txt"});
  ASSERT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(ReadFile(out + "/a/deep/queue.c.ns.txt"),
            ReadFile(dir_ + "queue.ns.txt"));

  // Again, with the output folder now full of files: none is converted.
  fs::remove(src + "a/unreadable.c");
  ProcessResult again = Vons({"convert", src, "-o", out});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.err, "");

  // Files named go by their name; a tree needs an output folder.
  ProcessResult named = Vons({"convert", src + "a/deep/queue.c",
                              src + "parser.h", "-o", dir_ + "named"});
  EXPECT_EQ(named.exit_code, 0) << named.err;
  EXPECT_TRUE(fs::exists(dir_ + "named/queue.c.ns.txt"));
  EXPECT_TRUE(fs::exists(dir_ + "named/parser.h.ns.txt"));
  // A folder without -o is a usage error, exit 2.
  ProcessResult no_output = Vons({"convert", src});
  EXPECT_EQ(no_output.exit_code, 2);
  EXPECT_EQ(no_output.err,
            "vons: converting several files or a folder needs -o FOLDER for "
            "the diagram files\n");
}

// Output begins with queue_is_full though queue_pop was named first, so the order is not that of
// the flags.
TEST_F(VonsTest, ChosenFunctionsOnly) {
  const std::string queue = kExamples + "/queue.c";
  ProcessResult shown = Vons({"convert", queue, "--function", "queue_pop",
                              "--function", "queue_is_full"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(shown.out.rfind("static int queue_is_full(const struct queue *q)"
                            "\r\n\xE2\x94\x8C",
                            0),
            0u)
      << shown.out;
  EXPECT_NE(shown.out.find("\r\nint queue_pop(struct queue *q, int *value)"
                           "\r\n\xE2\x94\x8C"),
            std::string::npos);
  // On standard output unchosen functions are left out entirely.
  EXPECT_EQ(shown.out.find("queue_push"), std::string::npos);

  // Into a file, the other functions keep their text.
  ProcessResult file = Vons(
      {"convert", queue, "--function", "queue_pop", "-o", dir_ + "pop.ns.txt"});
  ASSERT_EQ(file.exit_code, 0) << file.err;
  const std::string written = ReadFile(dir_ + "pop.ns.txt");
  EXPECT_NE(written.find("int queue_push(struct queue *q, int value)\r\n{"),
            std::string::npos);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\xE2') > 0, true);

  // A name the file does not have is a failure, with -o or without, and an
  // old output stays as it was.
  temp_.Write("old.ns.txt", "old");
  for (const std::string& output : {std::string("-"), dir_ + "old.ns.txt"}) {
    ProcessResult missing = Vons({"convert", queue, "--function", "queue_peek",
                                  "--function", "pop", "-o", output});
    EXPECT_EQ(missing.exit_code, 1) << output;
    EXPECT_EQ(missing.err,
              "vons: " + queue + ": no function named queue_peek, pop\n");
    EXPECT_EQ(missing.out, "");
  }
  EXPECT_EQ(temp_.Read("old.ns.txt"), "old");
}

// Braces spelt as digraphs open and close bodies like any others.
TEST_F(VonsTest, DigraphBracesMakeDiagrams) {
  const std::string path =
      temp_.Write("digraphs.c",
                  "int f(void) <% return 0; %>\n%:define N 2\n"
                  "int k(void) <% return N; %>\nint g(void)\n");
  ProcessResult r = Vons({"convert", path, "--function", "f"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Output begins with f's signature and a corner, so the digraph-braced body is drawn.
  EXPECT_EQ(r.out.rfind("int f(void)\r\n" + kUtf8Corner, 0), 0u) << r.out;
  // The statement follows directly a border glyph sharing kUtf8Corner's first two bytes.
  EXPECT_NE(r.out.find("\xE2\x94\x82return 0;"), std::string::npos) << r.out;
  // A function that is not drawn keeps its digraphs as written.
  ProcessResult kept =
      Vons({"convert", path, "--function", "f", "-o", dir_ + "f.ns.txt"});
  ASSERT_EQ(kept.exit_code, 0) << kept.err;
  EXPECT_NE(temp_.Read("f.ns.txt")
                .find("%:define N 2\r\nint k(void) <% return N; %>\r\n"),
            std::string::npos)
      << temp_.Read("f.ns.txt");
}

TEST_F(VonsTest, HelpAndVersion) {
  ProcessResult help = Vons({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("convert"), std::string::npos);
  EXPECT_NE(help.out.find("serve"), std::string::npos);
  ProcessResult convert_help = Vons({"convert", "--help"});
  EXPECT_EQ(convert_help.exit_code, 0);
  EXPECT_NE(convert_help.out.find("--utf8"), std::string::npos);
  ProcessResult version = Vons({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("vons ", 0), 0u);
}

TEST_F(VonsTest, ServeAnswersCurlAndStopsOnSigterm) {
  // Port 0 lets the server take any free port; the first line on its standard error, awaited up to
  // 10 seconds, announces the address.
  RunningProcess serve({kVons, "serve", "--port", "0"}, {});
  std::optional<std::string> first = serve.ReadErrLine(10000);
  ASSERT_TRUE(first) << "the server said nothing";
  const std::string prefix = "serving http://127.0.0.1:";
  ASSERT_EQ(first->rfind(prefix, 0), 0u) << *first;
  const std::string port = first->substr(
      prefix.size(), first->find('/', prefix.size()) - prefix.size());

  // SOAP envelope whose s_in holds "x = 1; }", a statement and a lone closing brace, for the
  // server to convert.
  const std::string envelope =
      "<?xml version=\"1.0\"?>"
      "<SOAP-ENV:Envelope "
      "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      "<SOAP-ENV:Body><NS1:CtoVoNS "
      "xmlns:NS1=\"urn:QuorvimbleIntf-IQuorvimble\">"
      "<s_in xsi:type=\"xsd:string\">x = 1; }</s_in>"
      "</NS1:CtoVoNS></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  // curl posts the envelope from its standard input (@-) with SOAP headers; -w appends a newline
  // and the HTTP status.
  ProcessResult curl =
      RunProcess({"/usr/bin/curl", "-sS", "-w", "\n%{http_code}", "-H",
                  "Content-Type: text/xml", "-H",
                  "SOAPAction: \"urn:QuorvimbleIntf-IQuorvimble#CtoVoNS\"",
                  "--data-binary", "@-",
                  "http://127.0.0.1:" + port +
                      "/Qvb11Mi/pwsQvb10VelMi.dll/soap/IQuorvimble"},
                 {}, envelope);
  ASSERT_EQ(curl.exit_code, 0) << curl.err;
  EXPECT_NE(curl.out.find("CtoVoNSResponse"), std::string::npos) << curl.out;
  EXPECT_NE(curl.out.find("x = 1;"), std::string::npos) << curl.out;
  EXPECT_EQ(curl.out.substr(curl.out.size() - 4), "\n200");

  // The next standard error line is the request log: it must name POST but never contain the
  // posted code.
  std::optional<std::string> log = serve.ReadErrLine(5000);
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("POST"), std::string::npos) << *log;
  EXPECT_EQ(log->find("x = 1;"), std::string::npos)
      << "the body is never logged";

  // SIGTERM must end the server with status 0 within 10 seconds.
  serve.Signal(SIGTERM);
  EXPECT_EQ(serve.Wait(10000), std::optional<int>(0));
}

}  // namespace
}  // namespace qvb
