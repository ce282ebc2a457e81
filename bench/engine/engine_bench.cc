// Throughput of the diagram engine on a corpus of realistic C bodies
// (goal: at least 40 MB/s of body text). Beside it, in the same run, a bare
// pass that only reads every unit, to show what the machine gives. Then, on
// generated bodies that strain the layout, the share of diagrams within the
// width budget and the identifiers that wrapping cut in two.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "diagram_stats.h"
#include "engine/diagram_engine.h"
#include "layout_corpus.h"

namespace {

// Bodies in the shape the collector sends: one line, LF after directives,
// the closing brace last, the usual mix of declarations, calls, branches,
// loops, switches and directives.
class CorpusWriter {
 public:
  explicit CorpusWriter(uint32_t seed) : rng_(seed) {}

  std::u16string Body(int statements) {
    out_.clear();
    for (int i = 0; i < statements; ++i) Statement(0);
    out_ += "}";
    return std::u16string(out_.begin(), out_.end());
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string Var() {
    static const char* kVars[] = {"i",    "n",   "len",    "count",
                                  "p",    "buf", "result", "status",
                                  "node", "ctx", "flags",  "offset"};
    return kVars[Pick(12)];
  }
  std::string Expr() {
    switch (Pick(6)) {
      case 0:
        return Var() + " < " + std::to_string(Pick(4096));
      case 1:
        return Var() + " != NULL && " + Var() + "->next != NULL";
      case 2:
        return "(" + Var() + " & FLAG_" + std::to_string(Pick(9)) + ") == 0";
      case 3:
        return "strcmp(" + Var() + "->name, \"key\") == 0";
      case 4:
        return Var() + " >= 0";
      default:
        return "check_state(ctx, " + Var() + ")";
    }
  }
  void Simple() {
    switch (Pick(7)) {
      case 0:
        out_ += Var() + " = " + Expr() + "; ";
        break;
      case 1:
        out_ += "int " + Var() + " = 0; ";
        break;
      case 2:
        out_ +=
            "fprintf(stderr, \"error %d in %s\\n\", " + Var() + ", __func__); ";
        break;
      case 3:
        out_ +=
            Var() + " += read_block(ctx, buf + offset, sizeof(buf) - offset); ";
        break;
      case 4:
        out_ += "memset(&" + Var() + ", 0, sizeof(" + Var() + ")); ";
        break;
      case 5:
        out_ += "return " + Var() + "; ";
        break;
      default:
        out_ += Var() + "++; ";
        break;
    }
  }
  void Block(int depth) {
    out_ += "{ ";
    int n = 1 + Pick(4);
    for (int i = 0; i < n; ++i) Statement(depth + 1);
    out_ += "} ";
  }
  void Statement(int depth) {
    switch (depth > 3 ? 9 : Pick(12)) {
      case 0:
        out_ += "if (" + Expr() + ") ";
        Block(depth);
        if (Pick(2)) {
          out_ += "else ";
          Block(depth);
        }
        break;
      case 1:
        out_ += "for (i = 0; i < " + Var() + "; i++) ";
        Block(depth);
        break;
      case 2:
        out_ += "while (" + Expr() + ") ";
        Block(depth);
        break;
      case 3:
        out_ += "switch (" + Var() + ") { ";
        for (int c = 0; c < 3; ++c) {
          out_ += "case " + std::to_string(c) + ": ";
          Simple();
          out_ += "break; ";
        }
        out_ += "default: ";
        Simple();
        out_ += "} ";
        break;
      case 4:
        out_ += "#ifdef DEBUG\n ";
        Simple();
        out_ += "#endif\n ";
        break;
      case 5:
        out_ += "if (" + Expr() + ") " + "goto fail; ";
        break;
      default:
        Simple();
        break;
    }
  }

  std::mt19937 rng_;
  std::string out_;
};

}  // namespace

int main() {
  CorpusWriter writer(2026);
  std::vector<std::u16string> corpus;
  size_t bytes = 0;
  while (bytes < 8u << 20) {
    corpus.push_back(writer.Body(5 + static_cast<int>(corpus.size() % 60)));
    bytes += corpus.back().size();
  }
  using Clock = std::chrono::steady_clock;

  // CPU time beside wall time: the machine is shared, and a loaded machine
  // stretches the wall clock but not the work done.
  size_t out_units = 0;
  std::clock_t c0 = std::clock();
  auto t0 = Clock::now();
  for (const std::u16string& body : corpus) {
    out_units += qvb::DrawDiagram(body).size();
  }
  double engine_s = std::chrono::duration<double>(Clock::now() - t0).count();
  double engine_cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;

  unsigned sum = 0;
  t0 = Clock::now();
  for (const std::u16string& body : corpus) {
    for (char16_t c : body) sum += c == u'}';
  }
  double bare_s = std::chrono::duration<double>(Clock::now() - t0).count();

  double mb = bytes / 1e6;
  std::printf("corpus: %zu bodies, %.1f MB of body text (mean %.0f bytes)\n",
              corpus.size(), mb, static_cast<double>(bytes) / corpus.size());
  std::printf(
      "engine: %.3f s wall, %.1f MB/s (goal >= 40 MB/s); %.3f s CPU, %.1f "
      "MB/s; %.1f diagram units per body unit\n",
      engine_s, mb / engine_s, engine_cpu, mb / engine_cpu,
      static_cast<double>(out_units) / bytes);
  std::printf(
      "bare read of the same text: %.4f s (%.0f MB/s, check %u); engine/bare "
      "%.0fx\n",
      bare_s, mb / bare_s, sum, engine_s / bare_s);

  qvb::LayoutCorpus layout(2026);
  qvb::DiagramStats stats;
  for (int i = 0; i < 5000; ++i) {
    std::u16string body = layout.Body();
    std::vector<qvb::PlacedText> trace;
    std::u16string diagram = qvb::DrawDiagram(body, &trace);
    stats.Add(qvb::Measure(body, diagram, trace));
  }
  std::printf("layout: %s\n", stats.Summary().c_str());
  return 0;
}
