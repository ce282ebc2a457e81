// `vons convert --format`: the pictures and documents of real files, their
// names, and the usage errors, through the real binary.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "picture/tex_document.h"
#include "testing/files.h"
#include "testing/terminal_columns.h"
#include "vons_fixture.h"

namespace qvb {
namespace {

namespace fs = std::filesystem;

const std::string kExamples = QVB_EXAMPLES;
const fs::path kGolden = fs::path(QVB_TEST_DATA) / "cli" / "pictures";

// The text of a command's output, or "" when it fails.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  return ::pclose(p) == 0 ? out : "";
}

class VonsPictureTest : public VonsTest {};

// SVG, HTML and LaTeX of examples/ are text: each file is compared with
// its reviewed golden copy. QVB_UPDATE_GOLDEN=1 rewrites them; review
// every change (open the pictures) before committing it.
TEST_F(VonsPictureTest, ExamplesMatchTheirGoldenPicturesAndDocuments) {
  int compared = 0;
  for (const char* format : {"svg", "html", "tex"}) {
    const std::string out = dir_ + format;
    ProcessResult r =
        Vons({"convert", kExamples, "--format", format, "-o", out});
    ASSERT_EQ(r.exit_code, 0) << format << ": " << r.err;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
      if (!entry.is_regular_file()) continue;
      const fs::path relative = fs::relative(entry.path(), out);
      const fs::path golden = kGolden / format / relative;
      // Documents name their source as given: the checkout's own path,
      // which differs from one machine to the next. LaTeX writes its `-`
      // and `_` escaped, so a checkout in /work/my-tree is found there too.
      std::string written = ReadFile(entry.path());
      for (const std::string& path : {kExamples, TexEscape(kExamples)}) {
        for (size_t at; (at = written.find(path)) != std::string::npos;) {
          written.replace(at, path.size(), "examples");
        }
      }
      if (std::getenv("QVB_UPDATE_GOLDEN") != nullptr) {
        fs::create_directories(golden.parent_path());
        std::ofstream(golden, std::ios::binary) << written;
      }
      EXPECT_EQ(written, ReadFile(golden)) << golden;
      ++compared;
    }
  }
  EXPECT_GT(compared, 20);
}

// Small sources of the control structures that are easy to draw wrongly
// (function-try-blocks, lambdas, local classes, alternative headers), as
// text and as SVG: each output is compared with its reviewed golden copy
// under tests/data/cli/control_flow. QVB_UPDATE_GOLDEN=1 rewrites them.
TEST_F(VonsPictureTest, ControlStructuresMatchTheirGoldens) {
  const fs::path dir = fs::path(QVB_TEST_DATA) / "cli" / "control_flow";
  int compared = 0;
  for (const char* format : {"text", "svg"}) {
    const std::string out = dir_ + format;
    std::vector<std::string> args = {"convert", dir / "sources", "-o", out};
    if (std::string(format) == "svg") {
      args.insert(args.end(), {"--format", "svg"});
    } else {
      args.push_back("--utf8");
    }
    ProcessResult r = Vons(args);
    ASSERT_EQ(r.exit_code, 0) << format << ": " << r.err;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
      if (!entry.is_regular_file()) continue;
      const fs::path golden = dir / format / fs::relative(entry.path(), out);
      const std::string written = ReadFile(entry.path());
      if (std::getenv("QVB_UPDATE_GOLDEN") != nullptr) {
        fs::create_directories(golden.parent_path());
        std::ofstream(golden, std::ios::binary) << written;
      }
      EXPECT_EQ(written, ReadFile(golden)) << golden;
      ++compared;
    }
  }
  EXPECT_GE(compared, 4);
}

// A function of each shape the standard draws its own way (cases side by
// side with a fall-through and default moved last, a branch too wide for
// columns, an else-if chain, foot-tested, endless and nested loops, a
// staircase of twelve ifs), as SVG in the default style: compared with
// reviewed goldens under tests/data/cli/din. QVB_UPDATE_GOLDEN=1 rewrites
// them.
TEST_F(VonsPictureTest, StandardShapesMatchTheirGoldens) {
  const fs::path dir = fs::path(QVB_TEST_DATA) / "cli" / "din";
  const std::string out = dir_ + "din";
  ProcessResult r =
      Vons({"convert", dir / "sources", "--format", "svg", "-o", out});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  int compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (!entry.is_regular_file()) continue;
    const fs::path golden = dir / "svg" / fs::relative(entry.path(), out);
    const std::string written = ReadFile(entry.path());
    if (std::getenv("QVB_UPDATE_GOLDEN") != nullptr) {
      fs::create_directories(golden.parent_path());
      std::ofstream(golden, std::ios::binary) << written;
    }
    EXPECT_EQ(written, ReadFile(golden)) << golden;
    ++compared;
  }
  EXPECT_EQ(compared, 7);
}

TEST_F(VonsPictureTest, PngAndPdfHoldWhatTheDiagramsShow) {
  const std::string queue = kExamples + "/queue.c";
  ProcessResult r = Vons({"convert", queue, "--format", "png", "--scale", "1",
                          "--function", "queue_pop"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GT(r.out.size(), 24u);
  EXPECT_EQ(r.out.substr(0, 8), "\x89PNG\r\n\x1A\n");
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(r.out[at])) << 24) |
           (uint32_t(uint8_t(r.out[at + 1])) << 16) |
           (uint32_t(uint8_t(r.out[at + 2])) << 8) | uint8_t(r.out[at + 3]);
  };
  // The same picture as the SVG, pixel for unit at scale 1.
  ProcessResult svg =
      Vons({"convert", queue, "--format", "svg", "--function", "queue_pop"});
  const size_t w = svg.out.find("width=\"");
  ASSERT_NE(w, std::string::npos);
  const double svg_width = std::atof(svg.out.c_str() + w + 7);
  EXPECT_EQ(be32(16), static_cast<uint32_t>(std::ceil(svg_width)));
  ProcessResult twice =
      Vons({"convert", queue, "--format", "png", "--function", "queue_pop"});
  EXPECT_EQ(uint8_t(twice.out[19]) | (uint8_t(twice.out[18]) << 8),
            static_cast<int>(std::ceil(svg_width * 2)));

  // On A4 the five diagrams share pages as they fit; with a page each, five.
  const std::string pdf = dir_ + "queue.pdf";
  r = Vons({"convert", queue, "--format", "pdf", "-o", pdf});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string info = Output("pdfinfo " + pdf);
  EXPECT_NE(info.find("Page size:       595.28 x 841.89 pts (A4)"),
            std::string::npos);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  const std::string fit = dir_ + "fit.pdf";
  ASSERT_EQ(
      Vons({"convert", queue, "--format", "pdf", "--paper", "fit", "-o", fit})
          .exit_code,
      0);
  EXPECT_NE(Output("pdfinfo " + fit).find("Pages:           5"),
            std::string::npos);
  const std::string text = Output("pdftotext -layout " + pdf + " -");
  for (const char* piece :
       {"int queue_pop(struct queue *q, int *value)", "q->count == 0",
        "*value = q->items[q->head];", "return -1;", "#ifdef QUEUE_TRACE"}) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
  }
}

TEST_F(VonsPictureTest, PicturesAreNamedAfterTheirFunctionsOverloadsByLine) {
  const std::string source =
      temp_.Write("over.cc",
                  "int f(int a) { return a; }\n"
                  "int f(double b) { return 0; }\n"
                  "int Box::size() const { return n_; }\n"
                  "bool operator<(A a, A b) { return a.v < b.v; }\n");
  ProcessResult r =
      Vons({"convert", source, "--format", "svg", "-o", dir_ + "out"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_ + "out/over.cc")) {
    names.push_back(e.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Box.size.svg", "f.1.svg",
                                             "f.2.svg", "operator_.svg"}));
}

TEST_F(VonsPictureTest, ATreeOfPagesHasAnIndexOfFilesAndFunctions) {
  ProcessResult r =
      Vons({"convert", kExamples, "--format", "html", "-o", dir_ + "site"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string index = ReadFile(dir_ + "site/index.html");
  EXPECT_NE(index.find("href=\"queue.c.html#f2\"><code>queue_pop</code>"),
            std::string::npos);
  EXPECT_NE(index.find("href=\"parser.c.html\""), std::string::npos);
  // Nothing of the page comes from elsewhere.
  const std::string page = ReadFile(dir_ + "site/queue.c.html");
  EXPECT_EQ(page.find("http://"), page.find("http://www.w3.org/"));
  EXPECT_EQ(page.find("<script src"), std::string::npos);
  EXPECT_EQ(page.find("<link"), std::string::npos);
}

TEST_F(VonsPictureTest, BadValuesAreUsageErrorsThatNameThem) {
  const std::string queue = kExamples + "/queue.c";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {{"--format", "bmp"},
            "vons: unknown format 'bmp' (choose text, svg, png, pdf, html or "
            "tex)\n"},
           {{"--width", "12"},
            "vons: --width must be a whole number of columns from 30 to 1000, "
            "not '12'\n"},
           {{"--width", "80x"},
            "vons: --width must be a whole number of columns from 30 to 1000, "
            "not '80x'\n"},
           {{"--format", "png", "--scale", "0"},
            "vons: --scale must be a number from 0.25 to 8, not '0'\n"},
           {{"--format", "svg", "--labels", "fr"},
            "vons: --labels must be de or en, not 'fr'\n"},
           {{"--format", "svg", "--scale", "2"},
            "vons: --scale is for --format png\n"},
           {{"--format", "svg"},
            "vons: svg makes one picture per function and " + queue +
                " has 5: give -o FOLDER, or choose one with --function\n"},
       }) {
    std::vector<std::string> args = {"convert", queue};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = Vons(args);
    EXPECT_EQ(r.exit_code, 2) << c.message;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(VonsPictureTest, PicturesAreNeverAskedOfANamedService) {
  const std::string host = "127.0.0.1:" + std::to_string(ClosedPort());
  ProcessResult r = Vons({"convert", kExamples + "/queue.c", "--format", "pdf"},
                         {{"VONS_SERVICE", host}});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err,
            "vons: pictures are drawn in this process, never by the service "
            "that VONS_SERVICE names; unset VONS_SERVICE for --format pdf\n");
  r = Vons({"convert", kExamples + "/queue.c", "--width", "80"},
           {{"VONS_SERVICE", host}});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("--width 80 cannot go through the service"),
            std::string::npos);
}

TEST_F(VonsPictureTest, AChosenFunctionThatIsNotThereFails) {
  ProcessResult r = Vons({"convert", kExamples + "/queue.c", "--format", "svg",
                          "--function", "queue_peek"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "vons: " + kExamples + "/queue.c: no function named queue_peek\n");
}

TEST_F(VonsPictureTest, WidthIsTheColumnBudgetOfTextAndPictures) {
  const std::string parser = kExamples + "/parser.c";
  auto widest = [&](const std::string& width) {
    ProcessResult r = Vons(
        {"convert", parser, "--width", width, "--function", "read_config"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    size_t most = 0;
    for (size_t at = 0, end; at < r.out.size(); at = end + 1) {
      end = std::min(r.out.find('\n', at), r.out.size());
      std::string row = r.out.substr(at, end - at);
      if (!row.empty() && row.back() == '\r') row.pop_back();
      most = std::max(most, Columns(row));
    }
    return most;
  };
  EXPECT_EQ(widest("100"), 72u);  // the diagram's own width, under 100
  EXPECT_EQ(widest("60"), 60u);
  EXPECT_EQ(widest("50"), 50u);
  // The picture of the narrow diagram is as narrow: 50 columns of the font.
  ProcessResult svg = Vons({"convert", parser, "--format", "svg", "--width",
                            "50", "--function", "read_config"});
  const size_t w = svg.out.find("width=\"");
  ASSERT_NE(w, std::string::npos);
  EXPECT_NEAR(std::atof(svg.out.c_str() + w + 7), 50 * 14 * 1233.0 / 2048 + 4,
              0.01);
}

}  // namespace
}  // namespace qvb
