// Draws every function body of real source files with the engine and
// reports how the diagrams fare: the share within the width budget of 100
// columns, the widest, and the words and characters that wrapping cut.
//
// Usage: diagram_census [--show-wide N] [--show-cuts N] [--bodies]
//                       [--where TEXT] [--save DIR] [FILE...]
//
// Without FILE the paths are read from standard input, one per line.
// --show-wide and --show-cuts print up to N of those diagrams (with
// --bodies, each with the body it was drawn from), widest first for
// --show-wide. --where draws only the bodies whose PATH:LINE holds TEXT.
// --save writes the body of every diagram wider than the budget (with
// --where, of every one drawn) to DIR/NNNN.body, to draw again on its own.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "diagram_stats.h"
#include "engine/diagram_engine.h"
#include "lex/source_lexer.h"
#include "pipeline/body_collector.h"
#include "pipeline/source_scanner.h"
#include "platform/byte_stream.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"
#include "testing/diagram_checks.h"

namespace {

struct Shown {
  int64_t width;
  std::string where;
  std::string body;
  std::string rows;
};

struct Options {
  size_t show_wide = 0;
  size_t show_cuts = 0;
  bool bodies = false;
  std::string where;
  std::string save;
};

class Census {
 public:
  explicit Census(const Options& o) : options_(o) {}

  void File(const std::string& path) {
    const std::string source = qvb::OpenTextFile(path)->ReadRest();
    qvb::TextWriter out(qvb::NullSink());
    qvb::SourceLexer lexer(source);
    qvb::SourceScanner scanner;
    for (;;) {
      const qvb::ScanResult found = scanner.ScanToFunction(lexer, out);
      if (!found.found) break;
      const qvb::CollectedBody body =
          qvb::CollectFunctionBody(lexer, found.function_try);
      scanner.ResumeAfterBody(body.conditionals);
      if (!body.closed) continue;
      Body(path + ":" + std::to_string(found.header_line), body.body_text);
    }
  }

  void Report() {
    std::sort(wide_.begin(), wide_.end(),
              [](const Shown& a, const Shown& b) { return a.width > b.width; });
    if (wide_.size() > options_.show_wide) wide_.resize(options_.show_wide);
    for (const Shown& s : wide_) Print("wide", s);
    for (const Shown& s : cut_) Print("cut", s);
    std::printf("%s\n", total_.Summary().c_str());
    std::printf("body text %.1f MB drawn in %.2f s (%.1f MB/s)\n", bytes_ / 1e6,
                seconds_, bytes_ / 1e6 / seconds_);
  }

 private:
  void Body(const std::string& where, const std::string& text) {
    if (where.find(options_.where) == std::string::npos) return;
    std::u16string body(text.begin(), text.end());
    for (size_t i = 0; i < text.size(); ++i) {
      body[i] = static_cast<unsigned char>(text[i]);
    }
    std::vector<qvb::PlacedText> trace;
    auto t0 = std::chrono::steady_clock::now();
    std::u16string diagram = qvb::DrawDiagram(body, &trace);
    seconds_ +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0)
            .count();
    bytes_ += text.size();
    std::vector<std::string> cuts;
    qvb::DiagramStats st = qvb::Measure(body, diagram, trace, &cuts);
    total_.Add(st);
    if ((st.over_budget || !options_.where.empty()) && !options_.save.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "/%04d.body", saved_++);
      std::ofstream(options_.save + name, std::ios::binary)
          << "// " << where << "\n"
          << text;
    }
    if (st.over_budget && options_.show_wide > 0) {
      wide_.push_back({st.widest, where, options_.bodies ? text : "",
                       qvb::ToUtf8Rows(diagram, trace)});
      // Keep only the widest few, so that memory stays small.
      if (wide_.size() > 4 * options_.show_wide + 64) {
        std::sort(wide_.begin(), wide_.end(),
                  [](auto& a, auto& b) { return a.width > b.width; });
        wide_.resize(options_.show_wide);
      }
    }
    if (st.identifier_cuts > 0 && cut_.size() < options_.show_cuts) {
      std::string words;
      for (const std::string& w : cuts) words += " " + w;
      cut_.push_back({st.widest, where + " cuts:" + words,
                      options_.bodies ? text : "",
                      qvb::ToUtf8Rows(diagram, trace)});
    }
  }

  void Print(const char* what, const Shown& s) {
    std::printf("=== %s %s (%lld columns)\n", what, s.where.c_str(),
                static_cast<long long>(s.width));
    if (!s.body.empty())
      std::printf("--- body\n%s\n--- diagram\n", s.body.c_str());
    std::fwrite(s.rows.data(), 1, s.rows.size(), stdout);
  }

  Options options_;
  qvb::DiagramStats total_;
  std::vector<Shown> wide_;
  std::vector<Shown> cut_;
  int saved_ = 0;
  double seconds_ = 0;
  double bytes_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--show-wide" || a == "--show-cuts") && i + 1 < argc) {
      size_t n = std::strtoul(argv[++i], nullptr, 10);
      (a == "--show-wide" ? options.show_wide : options.show_cuts) = n;
    } else if (a == "--bodies") {
      options.bodies = true;
    } else if (a == "--save" && i + 1 < argc) {
      options.save = argv[++i];
    } else if (a == "--where" && i + 1 < argc) {
      options.where = argv[++i];
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr,
                   "usage: diagram_census [--show-wide N] [--show-cuts N] "
                   "[--bodies] [--where TEXT] [--save DIR] [FILE...]\n");
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty()) files.push_back(line);
    }
  }
  Census census(options);
  int status = 0;
  for (const std::string& f : files) {
    try {
      census.File(f);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "diagram_census: %s\n", e.what());
      status = 1;
    }
  }
  census.Report();
  return status;
}
