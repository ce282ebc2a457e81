// Converting a whole project: `vons convert DIR -o OUT` in one process,
// side by side with a loop of one `vons convert FILE -o OUT` per file (the
// way to do it before trees were taken whole), with the diagram engine
// alone drawing the same bodies on one thread (the work that cannot go),
// and with the picture formats of the same tree. Last, the PDF of one
// file of about 10,000 lines (one process, one thread).
//
// Usage: tree_bench [FILES] [ROUNDS]   (defaults 500 and 3)

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/convert_body.h"
#include "engine/diagram_engine.h"
#include "lex/source_lexer.h"
#include "pipeline/body_collector.h"
#include "pipeline/source_scanner.h"
#include "platform/byte_stream.h"
#include "platform/text_writer.h"
#include "protocol/byte_units.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Sorts its own copy and takes the element at size/2, so three rounds {1.2, 1.5, 2.0} give 1.5,
// and an even count gives the upper of the two middle values.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A C file of a few functions (7 on average) of varied size.
std::string GenerateFile(int index) {
  std::string s =
      "/* file " + std::to_string(index) + " */\n#include <stdio.h>\n\n";
  // Gives 3 to 11 functions; over any nine consecutive indices that is 63 functions, 7 per file on
  // average.
  const int functions = 3 + index % 9;
  for (int i = 0; i < functions; ++i) {
    // The suffix joins the file index and function index, so names such as f12_3 and table_12_3
    // never repeat across the project.
    const std::string n = std::to_string(index) + "_" + std::to_string(i);
    s += "static int table_" + n + "[] = {1, 2, 3};\n";
    s += "int f" + n + "(const int *a, int n)\n{\n    int s = 0, i;\n";
    // Each function gets 1 to 4 loops by its position, e.g. the sixth function (i = 5) gets 2.
    for (int k = 0; k < 1 + i % 4; ++k) {
      s += "    for (i = 0; i < n; i++) {\n"
           "        if (a[i] < " +
           std::to_string(k) +
           ") continue;\n"
           "        s += a[i] * table_" +
           n +
           "[i % 3];\n"
           "    }\n";
    }
    s += "    switch (s) {\n    case 0: return -1;\n    default: break;\n"
         "    }\n    return s;\n}\n\n";
  }
  return s;
}

// Forks and execs VONS_BINARY with `args` as its argv, so args[0] becomes the program name; the
// parent blocks until the child ends.
int Run(const std::vector<std::string>& args) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::unsetenv("VONS_SERVICE");
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VONS_BINARY, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal yields -1, and a failed exec exits 127; both are nonzero, so
  // callers treat them as failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Deletes the previous round's output before starting the clock, so every run writes into a fresh
// directory and the deletion is not timed.
double TimeTree(const std::string& src, const std::string& out,
                const std::string& format = "text") {
  fs::remove_all(out);
  auto start = Clock::now();
  if (Run({VONS_BINARY, "convert", src, "--utf8", "--format", format, "-o",
           out}) != 0) {
    std::fprintf(stderr, "vons failed on the tree\n");
    std::exit(1);
  }
  return Seconds(Clock::now() - start);
}

// The output directory must exist before the loop, since each per-file run writes one target
// inside it.
double TimeLoop(const std::vector<std::string>& files, const std::string& out) {
  fs::remove_all(out);
  fs::create_directories(out);
  auto start = Clock::now();
  for (const std::string& f : files) {
    // Only the file name is kept; names are file<i>.c, unique by index, so files from different m*
    // directories do not overwrite one another.
    const std::string target = out + "/" + fs::path(f).filename().string();
    if (Run({VONS_BINARY, "convert", f, "--utf8", "-o", target}) != 0) {
      std::fprintf(stderr, "vons failed on %s\n", f.c_str());
      std::exit(1);
    }
  }
  return Seconds(Clock::now() - start);
}

// The bodies of every file, as the collector sends them, widened.
std::vector<std::u16string> Bodies(const std::vector<std::string>& texts) {
  std::vector<std::u16string> bodies;
  for (const std::string& text : texts) {
    // The scanner writes whatever lies outside function bodies; a writer on the null sink discards
    // that.
    qvb::TextWriter ignored(qvb::NullSink());
    qvb::SourceLexer lexer(text);
    qvb::SourceScanner scanner;
    for (qvb::ScanResult found = scanner.ScanToFunction(lexer, ignored);
         found.found; found = scanner.ScanToFunction(lexer, ignored)) {
      qvb::CollectedBody body =
          qvb::CollectFunctionBody(lexer, found.function_try);
      // The scanner must be told where the collected body ended before it is asked for the next
      // function.
      scanner.ResumeAfterBody(body.conditionals);
      // Bodies that never reach their closing brace are left out of the engine's work.
      if (body.closed) bodies.push_back(qvb::Widen(body.body_text));
    }
  }
  return bodies;
}

double TimeEngine(const std::vector<std::u16string>& bodies) {
  auto start = Clock::now();
  size_t units = 0;
  for (const std::u16string& body : bodies)
    units += qvb::DrawDiagram(body).size();
  // Summing the unit counts makes every drawing's result used; zero also means no bodies were
  // found.
  if (units == 0) std::abort();
  return Seconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 500;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;

  char tmpl[] = "/tmp/qvb-tree-bench-XXXXXX";
  const std::string dir = std::string(::mkdtemp(tmpl)) + "/";
  const std::string src = dir + "src";
  std::vector<std::string> files, texts;
  for (int i = 0; i < count; ++i) {
    // Spreads files over twenty subdirectories, e.g. file 45 goes to m5, so the tree run walks
    // nested directories.
    const std::string sub = src + "/m" + std::to_string(i % 20);
    fs::create_directories(sub);
    files.push_back(sub + "/file" + std::to_string(i) + ".c");
    texts.push_back(GenerateFile(i));
    // The temporary stream is closed at the end of the statement, so each file is complete before
    // any run reads it.
    std::ofstream(files.back()) << texts.back();
  }
  // Bodies are extracted once, outside the timed rounds, so the engine timing holds drawing alone.
  const std::vector<std::u16string> bodies = Bodies(texts);

  const std::vector<std::string> kPictures = {"svg", "png", "pdf", "html",
                                              "tex"};
  std::vector<double> tree, loop, engine;
  std::vector<std::vector<double>> pictures(kPictures.size());
  // Each round runs every kind once in turn, so load from elsewhere falls on all kinds alike.
  for (int r = 0; r < rounds; ++r) {
    tree.push_back(TimeTree(src, dir + "out-tree"));
    loop.push_back(TimeLoop(files, dir + "out-loop"));
    engine.push_back(TimeEngine(bodies));
    for (size_t k = 0; k < kPictures.size(); ++k) {
      pictures[k].push_back(
          TimeTree(src, dir + "out-" + kPictures[k], kPictures[k]));
    }
  }
  const double t = Median(tree), l = Median(loop), e = Median(engine);
  std::printf("project: %d files, %zu functions; rounds: %d (medians)\n", count,
              bodies.size(), rounds);
  std::printf("vons convert DIR -o OUT:          %7.2f s\n", t);
  std::printf(
      "one vons convert per file:        %7.2f s  (tree is %.1fx faster)\n", l,
      l / t);
  std::printf(
      "engine alone, one thread:         %7.2f s  (tree takes %.2fx its "
      "time)\n",
      e, t / e);
  for (size_t k = 0; k < kPictures.size(); ++k) {
    const double p = Median(pictures[k]);
    std::printf(
        "--format %-4s over the tree:       %7.2f s  (%.2fx the text)\n",
        kPictures[k].c_str(), p, p / t);
  }

  // One long file: whole files of the generator until 10,000 lines.
  std::string big;
  // The newline count is taken again after each appended file, so the total stops at the first
  // whole file reaching 10,000 lines and can exceed it.
  for (int i = 0; std::count(big.begin(), big.end(), '\n') < 10000; ++i) {
    big += GenerateFile(i);
  }
  const std::string big_path = dir + "big.c";
  std::ofstream(big_path) << big;
  std::vector<double> pdf;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    if (Run({VONS_BINARY, "convert", big_path, "--format", "pdf", "-o",
             dir + "big.pdf"}) != 0) {
      std::fprintf(stderr, "vons failed on the long file\n");
      return 1;
    }
    pdf.push_back(Seconds(Clock::now() - start));
  }
  // Prints the real line count, not the 10,000 target.
  std::printf("PDF of one file of %ld lines:    %7.2f s\n",
              static_cast<long>(std::count(big.begin(), big.end(), '\n')),
              Median(pdf));
  fs::remove_all(dir);
  return 0;
}
