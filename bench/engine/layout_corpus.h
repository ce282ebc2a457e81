// Generated bodies that put the layout to the test: deep nests of if/else
// and loops, long identifiers and calls written without blanks, switches
// with long labels, else-if chains broken by directive lines, conditional
// branches with structure of their own, and Chinese text in UTF-8.
#ifndef QVB_BENCH_ENGINE_LAYOUT_CORPUS_H_
#define QVB_BENCH_ENGINE_LAYOUT_CORPUS_H_

#include <cstdint>
#include <random>
#include <string>

namespace qvb {

class LayoutCorpus {
 public:
  explicit LayoutCorpus(uint32_t seed) : rng_(seed) {}

  // The next body, widened, in the shape the collector sends.
  std::u16string Body();

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string Name();
  std::string Call();
  std::string Simple();
  void Statement(int depth);
  void Block(int depth);

  std::mt19937 rng_;
  std::string out_;
};

}  // namespace qvb

#endif  // QVB_BENCH_ENGINE_LAYOUT_CORPUS_H_
