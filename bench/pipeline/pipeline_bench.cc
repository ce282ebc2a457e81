// Throughput of the scanner, the collector and the writer over a generated
// C file, measured side by side with a plain byte-by-byte stdio copy of the
// same file. The service is a null one that answers every body with the
// same small diagram, so only the pipeline's own work is timed.
//
// Usage: pipeline_bench [MEGABYTES] [ROUNDS]   (defaults 64 and 5)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pipeline/conversion_run.h"

namespace {

class NullConverter : public qvb::BodyConverter {
 public:
  std::string Convert(std::string_view) override {
    return "\xDA\xC4\xBF\xB3x\xB3\xC0\xC4\xD9";
  }
};

// A C file of `bytes` bytes or a little more: comments, directives,
// declarations and functions with loops, strings and nested blocks.
std::string GenerateSource(size_t bytes) {
  std::string s;
  s.reserve(bytes + 4096);
  for (int i = 0; s.size() < bytes; ++i) {
    std::string n = std::to_string(i);
    s += "/* Function " + n +
         ": sums the values of a table,\r\n"
         "   skipping the negative ones. */\r\n"
         "#include <stdio.h>\r\n"
         "static int table_" +
         n +
         "[] = {1, 2, 3, 4};\r\n"
         "int sum_" +
         n +
         "(const int *a, int n)  // the sum\r\n"
         "{\r\n"
         "\tint s = 0, i;\r\n"
         "\tfor (i = 0; i < n; i++) {\r\n"
         "\t\tif (a[i] < 0)   continue;   /* skip */\r\n"
         "\t\ts += a[i];\r\n"
         "\t}\r\n"
         "#ifdef TRACE\r\n"
         "\tprintf(\"sum  = %d\\n\", s);\r\n"
         "#endif\r\n"
         "\tswitch (s) { case 1: return -1; default: break; }\r\n"
         "\treturn s;\r\n"
         "}\r\n"
         "\r\n";
  }
  return s;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double TimePipeline(const std::string& source, const std::string& dir) {
  qvb::RunState state;
  state.text_mode = qvb::TextMode::Utf8Mode;
  state.output_dir = dir;
  state.source_path = source;
  NullConverter converter;
  state.converter = &converter;
  auto start = std::chrono::steady_clock::now();
  qvb::OpenSourceFile(state);
  qvb::ConvertSource(state);
  return Seconds(std::chrono::steady_clock::now() - start);
}

double TimeCopy(const std::string& source, const std::string& target) {
  auto start = std::chrono::steady_clock::now();
  FILE* in = std::fopen(source.c_str(), "rb");
  FILE* out = std::fopen(target.c_str(), "wb");
  if (!in || !out) std::abort();
  int c;
  while ((c = getc_unlocked(in)) != EOF) putc_unlocked(c, out);
  std::fclose(in);
  std::fclose(out);
  return Seconds(std::chrono::steady_clock::now() - start);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;

  char tmpl[] = "/tmp/qvb-bench-XXXXXX";
  const std::string dir = std::string(::mkdtemp(tmpl)) + "/";
  const std::string source = dir + "big.c";
  const std::string text = GenerateSource(megabytes << 20);
  {
    FILE* f = std::fopen(source.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  const double mb = text.size() / 1e6;

  std::vector<double> pipeline, copy;
  TimeCopy(source, dir + "copy.c");  // warm the page cache
  for (int r = 0; r < rounds; ++r) {
    copy.push_back(TimeCopy(source, dir + "copy.c"));
    pipeline.push_back(TimePipeline(source, dir));
  }
  const double p = Median(pipeline), c = Median(copy);
  std::printf("file: %.1f MB, rounds: %d (medians)\n", mb, rounds);
  std::printf("stdio copy loop:             %8.1f MB/s\n", mb / c);
  std::printf("scanner+collector+writer:    %8.1f MB/s\n", mb / p);
  std::printf("ratio pipeline/copy:         %8.2f (goal >= 0.50)\n", c / p);

  std::remove(source.c_str());
  std::remove((dir + "copy.c").c_str());
  std::remove((dir + "x.ns.txt").c_str());
  ::rmdir(dir.c_str());
  return 0;
}
