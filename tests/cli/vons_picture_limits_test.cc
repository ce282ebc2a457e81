// Pictures of code as it comes: a function too tall for one file or page
// between two small ones, in every format; a picture too large to draw as
// pixels; names that would collide; text in GB2312 or holding controls
// that reorder it; and the manual's examples as written. Through the real
// binary.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/files.h"
#include "vons_fixture.h"

namespace qvb {
namespace {

namespace fs = std::filesystem;

constexpr int kTallStatements = 2500;

// The text of a command's output, or "" when it fails.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  return ::pclose(p) == 0 ? out : "";
}

// How often `piece` occurs in `text`.
int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + piece.size())) {
    ++n;
  }
  return n;
}

// A small function, one of kTallStatements statements (taller than any
// picture file or page holds), and another small one.
std::string TallBetweenSmall() {
  std::string source = "int before(int a) { if (a) return 1; return 0; }\n";
  source += "void tall(int *v) {\n";
  for (int i = 0; i < kTallStatements; ++i) {
    source += "  v[" + std::to_string(i) + "] = s" + std::to_string(i) + ";\n";
  }
  source += "}\nint after(int b) { while (b) b--; return b; }\n";
  return source;
}

// Every statement of the tall function, once: no row lost or doubled at a
// cut.
void ExpectEveryStatementOnce(const std::string& text) {
  for (int i = 0; i < kTallStatements; ++i) {
    const std::string statement =
        "v[" + std::to_string(i) + "] = s" + std::to_string(i) + ";";
    ASSERT_EQ(Count(text, statement), 1) << statement;
  }
}

uint32_t Be32(const std::string& bytes, size_t at) {
  return (uint32_t(uint8_t(bytes[at])) << 24) |
         (uint32_t(uint8_t(bytes[at + 1])) << 16) |
         (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
}

class VonsPictureLimitsTest : public VonsTest {};

TEST_F(VonsPictureLimitsTest, ATallFunctionComesInPartsInEveryFormat) {
  const std::string source = temp_.Write("tall.c", TallBetweenSmall());
  for (const char* format : {"svg", "png"}) {
    SCOPED_TRACE(format);
    const std::string out = dir_ + format;
    ProcessResult r = Vons({"convert", source, "--format", format, "-o", out});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(out + "/tall.c")) {
      files[e.path().filename()] = ReadFile(e.path());
    }
    const std::string suffix = std::string(".") + format;
    ASSERT_TRUE(files.count("before" + suffix));
    ASSERT_TRUE(files.count("after" + suffix));
    const size_t parts = files.size() - 2;
    ASSERT_GE(parts, 2u);
    std::string all;
    for (size_t k = 1; k <= parts; ++k) {
      const std::string name =
          "tall." + std::to_string(k) + "of" + std::to_string(parts) + suffix;
      ASSERT_TRUE(files.count(name)) << name;
      const std::string& bytes = files[name];
      if (std::string(format) == "png") {
        EXPECT_LE(Be32(bytes, 20), 16000u) << name;  // the height
        continue;
      }
      EXPECT_NE(bytes.find("</svg>"), std::string::npos) << name;
      EXPECT_EQ(Count(bytes, "continued from part"), k > 1 ? 1 : 0) << name;
      EXPECT_EQ(Count(bytes, "continued on part"), k < parts ? 1 : 0) << name;
      all += bytes;
    }
    if (!all.empty()) ExpectEveryStatementOnce(all);
  }
  for (const char* paper : {"a4", "letter", "fit"}) {
    SCOPED_TRACE(paper);
    const std::string pdf = dir_ + paper + ".pdf";
    ProcessResult r = Vons(
        {"convert", source, "--format", "pdf", "--paper", paper, "-o", pdf});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string boxes = Output("pdfinfo -f 1 -l 1000 " + pdf);
    const std::regex size("Page +[0-9]+ size: +([0-9.]+) x ([0-9.]+) pts");
    int pages = 0;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), size);
         it != std::sregex_iterator(); ++it, ++pages) {
      EXPECT_LE(std::stod((*it)[1]), 14400);
      EXPECT_LE(std::stod((*it)[2]), 14400);
      if (std::string(paper) == "a4") {
        EXPECT_EQ((*it)[1].str() + " x " + (*it)[2].str(), "595.28 x 841.89");
      }
    }
    EXPECT_GE(pages, 3);
    const std::string text = Output("pdftotext -raw " + pdf + " -");
    ExpectEveryStatementOnce(text);
    EXPECT_NE(text.find("void tall(int *v) (continued)"), std::string::npos);
    EXPECT_NE(text.find("int before(int a)"), std::string::npos);
    EXPECT_NE(text.find("int after(int b)"), std::string::npos);
  }
  const std::string html = dir_ + "tall.html";
  ASSERT_EQ(Vons({"convert", source, "--format", "html", "-o", html}).exit_code,
            0);
  const std::string page = ReadFile(html);
  // In parts a printer can break between, each statement drawn once (and
  // once more in the numbered source beside it).
  EXPECT_GE(Count(page, "<svg "), 4);
  EXPECT_EQ(Count(page, ">v[1234] = s1234;<"), 1);
  EXPECT_NE(page.find("figure.diagram svg { break-inside: avoid; }"),
            std::string::npos);
  const std::string tex = dir_ + "tall.tex";
  ASSERT_EQ(Vons({"convert", source, "--format", "tex", "-o", tex}).exit_code,
            0);
  for (const char* name : {"before", "tall", "after"}) {
    EXPECT_NE(ReadFile(tex).find(name), std::string::npos) << name;
  }
}

// A diagram wider than the page is scaled down to a readable size, then
// set on a landscape page, then on a wider one; every PDF has a bookmark
// per function.
TEST_F(VonsPictureLimitsTest, WideDiagramsTurnThePageAndEveryOneIsBookmarked) {
  std::string statement = "  a = ";
  for (int i = 0; i < 60; ++i) {
    statement += (i ? " + call_" : "call_") + std::to_string(i) + "(a)";
  }
  const std::string source = temp_.Write(
      "wide.c", "int wide(int a) {\n" + statement + ";\n  return a;\n}\n");
  const std::regex size("Page +1 size: +([0-9.]+) x ([0-9.]+) pts");
  for (const auto& [width, page] :
       std::vector<std::pair<std::string, std::string>>{
           {"100", "595.28 x 841.89"},
           {"200", "841.89 x 595.28"},
           {"600", "2349.55 x 595.28"}}) {
    SCOPED_TRACE(width);
    const std::string pdf = dir_ + width + ".pdf";
    ASSERT_EQ(Vons({"convert", source, "--format", "pdf", "--width", width,
                    "-o", pdf})
                  .exit_code,
              0);
    const std::string info = Output("pdfinfo -f 1 -l 1 " + pdf);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, size)) << info;
    EXPECT_EQ(m[1].str() + " x " + m[2].str(), page);
    const std::string bytes = ReadFile(pdf);
    EXPECT_NE(bytes.find("/Type /Outlines"), std::string::npos);
  }
}

// A picture past the pixel cap fails alone: the other functions' pictures
// are written, the failure names file, function and reason, and the run
// ends with exit 1.
TEST_F(VonsPictureLimitsTest, APictureTooLargeForPixelsCostsNoOther) {
  const std::string source = temp_.Write("tall.c", TallBetweenSmall());
  ProcessResult r = Vons({"convert", source, "--format", "png", "--scale", "8",
                          "--width", "300", "-o", dir_ + "out"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(fs::exists(dir_ + "out/tall.c/before.png"));
  EXPECT_TRUE(fs::exists(dir_ + "out/tall.c/after.png"));
  EXPECT_FALSE(fs::exists(dir_ + "out/tall.c/tall.1of2.png"));
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex("vons: " + source +
                        ": tall: the picture would be [0-9]+ x [0-9]+ pixels, "
                        "more than 200 million: use svg or pdf, or a smaller "
                        "scale\n")))
      << r.err;
  // Over a tree too: the tree's other files are written.
  fs::create_directory(dir_ + "tree");
  fs::copy_file(source, dir_ + "tree/tall.c");
  fs::copy_file(std::string(QVB_EXAMPLES) + "/queue.c", dir_ + "tree/queue.c");
  r = Vons({"convert", dir_ + "tree", "--format", "png", "--scale", "8",
            "--width", "300", "-o", dir_ + "treeout"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(fs::exists(dir_ + "treeout/queue.c/queue_pop.png"));
  EXPECT_TRUE(fs::exists(dir_ + "treeout/tall.c/after.png"));
  EXPECT_NE(r.err.find(dir_ + "tree/tall.c: tall: the picture would be"),
            std::string::npos)
      << r.err;
}

// No picture of a run takes another's name: overloads on one line, and a
// source whose page or document would be the tree's index or combined
// document.
TEST_F(VonsPictureLimitsTest, NoPictureTakesAnothersName) {
  const std::string source =
      temp_.Write("over.cc",
                  "int f(int a) { return a; } int f(double b) { return 0; }\n"
                  "int f(char c) { return c; }\n");
  ProcessResult r =
      Vons({"convert", source, "--format", "svg", "-o", dir_ + "svg"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_ + "svg/over.cc")) {
    names.push_back(e.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"f.1.1.svg", "f.1.28.svg", "f.2.svg"}));
  fs::create_directory(dir_ + "tree");
  std::ofstream(dir_ + "tree/index") << "int index_of(int x) { return x; }\n";
  std::ofstream(dir_ + "tree/all") << "int all_of(int x) { return x; }\n";
  for (const std::vector<std::string>& format :
       {std::vector<std::string>{"html"},
        std::vector<std::string>{"pdf", "--combined"}}) {
    std::vector<std::string> args = {"convert", dir_ + "tree/index",
                                     dir_ + "tree/all", "--format"};
    args.insert(args.end(), format.begin(), format.end());
    args.insert(args.end(), {"-o", dir_ + format[0]});
    r = Vons(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  EXPECT_TRUE(fs::exists(dir_ + "html/index.source.html"));
  EXPECT_TRUE(fs::exists(dir_ + "html/all.html"));
  EXPECT_TRUE(fs::exists(dir_ + "pdf/index.pdf"));
  EXPECT_TRUE(fs::exists(dir_ + "pdf/all.source.pdf"));
  EXPECT_NE(ReadFile(dir_ + "html/index.html").find("index.source.html"),
            std::string::npos);
  const std::string combined = Output("pdftotext " + dir_ + "pdf/all.pdf -");
  EXPECT_NE(combined.find("int index_of(int x)"), std::string::npos);
  EXPECT_NE(combined.find("int all_of(int x)"), std::string::npos);
}

TEST_F(VonsPictureLimitsTest, TextShowsWhatItHolds) {
  // GB2312 ("中文" and "你好") in a GB2312 run: the characters themselves.
  const std::string gb = temp_.Write(
      "gb.c", "int f(void) { puts(\"\xD6\xD0\xCE\xC4\"); return 0; }\n");
  ProcessResult r = Vons({"convert", gb, "--format", "svg", "--gb"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("puts(\"中文\");"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\xEF\xBF\xBD"), std::string::npos);  // U+FFFD
  // A right-to-left override inside a string is named, never obeyed.
  const std::string bidi = temp_.Write(
      "bidi.c",
      "int ok(const char *s) { return strcmp(s, \"user\xE2\x80\xAE \xE2\x81\xA6"
      "nimda\"); }\n");
  for (const char* format : {"svg", "html"}) {
    r = Vons({"convert", bidi, "--format", format});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("user⟨U+202E⟩ ⟨U+2066⟩nimda"), std::string::npos)
        << format;
    EXPECT_EQ(r.out.find("\xE2\x80\xAE"), std::string::npos) << format;
  }
  r = Vons({"convert", bidi, "--format", "tex"});
  EXPECT_EQ(r.out.find("\xE2\x80\xAE"), std::string::npos);
}

TEST_F(VonsPictureLimitsTest, AChosenFunctionMissingFromEveryFileFails) {
  const std::string queue = std::string(QVB_EXAMPLES) + "/queue.c";
  const std::string parser = std::string(QVB_EXAMPLES) + "/parser.c";
  ProcessResult r = Vons({"convert", queue, parser, "--function", "nosuch",
                          "--format", "svg", "-o", dir_ + "out"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "vons: the 2 files: no function named nosuch\n");
}

}  // namespace
}  // namespace qvb
