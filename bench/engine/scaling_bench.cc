// Whether the diagram engine's time grows in proportion to its input, for
// every kind of body that has strained it (deep nests, long else-if
// chains, a huge switch, many short statements, one long line, stray
// quotes): the time per unit at 10 KB, 100 KB, 1 MB and 4 MB, measured side
// by side in one run, the fastest of several rounds.
//
// A body whose diagram would pass the cell budget is parsed and arranged
// again at shallower depths (a few passes at most), and the budget per
// unit shrinks as bodies grow, so time per unit may step up once between
// 10 KB and 1 MB, by at most kMaxStep. Past that it must stay flat: 4 MB at
// most kMaxGrowth times 1 MB, where a quadratic step gives four times. The
// run says so and exits 1 otherwise.
//
// Usage: engine_scaling_bench [ROUNDS]   (default 5)

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/diagram_engine.h"

namespace {

using Clock = std::chrono::steady_clock;

// Cache effects alone make 4 MB cost a little more per unit than 1 MB; a
// quadratic step makes it four times more.
constexpr double kMaxGrowth = 2.0;
// The passes at shallower depths cost a few times one pass; a quadratic
// step from 10 KB to 1 MB makes a hundred times.
constexpr double kMaxStep = 4.0;

// A body of about `units` units, as the collector sends it: one line, the
// closing brace last.
struct Generator {
  const char* name;
  std::function<std::u16string(size_t units)> make;
};

std::u16string Repeat(const std::u16string& piece, size_t units,
                      const std::u16string& tail = u"}") {
  std::u16string body;
  body.reserve(units + piece.size() + tail.size());
  while (body.size() < units) body += piece;
  return body + tail;
}

const Generator kGenerators[] = {
    {"deep nests",
     [](size_t units) {
       std::u16string nest;
       for (int i = 0; i < 40; ++i) nest += u"if (a) { while (b) { ";
       nest += u"x; ";
       for (int i = 0; i < 40; ++i) nest += u"} } ";
       return Repeat(nest, units);
     }},
    {"long else-if chains",
     [](size_t units) {
       std::u16string body = u"if (a0) x = 0; ";
       for (int i = 1; body.size() < units; ++i) {
         body += u"else if (a == " + std::u16string(1, u'0' + i % 10) +
                 u") x = 1; ";
       }
       return body + u"else x = 2; }";
     }},
    {"huge switch",
     [](size_t units) {
       std::u16string body = u"switch (v) { ";
       while (body.size() < units) body += u"case 1: x = f(y); break; ";
       return body + u"default: break; } }";
     }},
    {"short statements",
     [](size_t units) { return Repeat(u"x = 1; ", units); }},
    {"one long line",
     [](size_t units) { return u"x = " + Repeat(u"a + ", units, u"b; }"); }},
    {"stray quotes", [](size_t units) { return Repeat(u"'\\", units); }},
    {"stray double quotes",
     [](size_t units) { return Repeat(u"x = \"a; ", units); }},
};

// Time per unit of drawing `body` `repeats` times in a row.
double NanosPerUnit(const std::u16string& body, int repeats) {
  auto start = Clock::now();
  for (int i = 0; i < repeats; ++i) {
    const std::u16string diagram = qvb::DrawDiagram(body);
    if (diagram.empty()) std::abort();
  }
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  return s * 1e9 / static_cast<double>(body.size() * repeats);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  // Every buffer stays with the process, so that what is measured is the
  // engine's own work: freshly mapped pages of buffers of tens of megabytes
  // would make 4 MB cost more per unit for the allocator's sake alone.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  const size_t sizes[] = {10 << 10, 100 << 10, 1 << 20, 4 << 20};
  bool flat = true;
  std::printf("%-20s %9s %9s %9s %9s %11s %10s\n", "ns per unit", "10 KB",
              "100 KB", "1 MB", "4 MB", "1MB/10KB", "4MB/1MB");
  for (const Generator& g : kGenerators) {
    // The sizes take turns within each round, each drawn as many times as
    // makes about a megabyte, and the fastest round counts: a burst of
    // other work on the machine slows one sample, never all of them.
    std::u16string bodies[4];
    double per_unit[4];
    for (int k = 0; k < 4; ++k) {
      bodies[k] = g.make(sizes[k]);
      per_unit[k] = 1e300;
    }
    for (int r = 0; r < rounds; ++r) {
      for (int k = 0; k < 4; ++k) {
        const int repeats =
            static_cast<int>(std::max<size_t>(1, sizes[2] / sizes[k]));
        per_unit[k] = std::min(per_unit[k], NanosPerUnit(bodies[k], repeats));
      }
    }
    const double step = per_unit[2] / per_unit[0];
    const double growth = per_unit[3] / per_unit[2];
    const bool ok = growth <= kMaxGrowth && step <= kMaxStep;
    flat = flat && ok;
    std::printf("%-20s %9.1f %9.1f %9.1f %9.1f %10.2fx %9.2fx%s\n", g.name,
                per_unit[0], per_unit[1], per_unit[2], per_unit[3], step,
                growth, ok ? "" : "  NOT FLAT");
  }
  std::printf(
      "time per unit %s (goal: 1 MB at most %.0fx 10 KB, 4 MB at most %.0fx "
      "1 MB)\n",
      flat ? "stays flat" : "does NOT stay flat", kMaxStep, kMaxGrowth);
  return flat ? 0 : 1;
}
