// What the benchmarks of the engine count in a drawn diagram: its width,
// and the places where the wrapping of a text cut a word or a character.
#ifndef QVB_BENCH_ENGINE_DIAGRAM_STATS_H_
#define QVB_BENCH_ENGINE_DIAGRAM_STATS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas.h"

namespace qvb {

struct DiagramStats {
  int64_t diagrams = 0;
  int64_t over_budget = 0;      // wider than 100 columns, frame included
  int64_t widest = 0;           // columns of the widest diagram
  int64_t identifier_cuts = 0;  // an identifier split over two rows
  int64_t character_cuts = 0;   // a multi-byte character split
  int64_t diagrams_with_cuts = 0;
  int64_t width_sum = 0;
  int64_t row_sum = 0;

  void Add(const DiagramStats& o);
  // "N diagrams, M wider than 100 (x.xx%), widest W; ..." on one line.
  std::string Summary() const;
};

// The counts for one diagram drawn from `body` with `trace`. `cuts`, when
// given, receives each identifier cut, as the word with `|` where it was cut.
DiagramStats Measure(std::u16string_view body, std::u16string_view diagram,
                     const std::vector<PlacedText>& trace,
                     std::vector<std::string>* cuts = nullptr);

}  // namespace qvb

#endif  // QVB_BENCH_ENGINE_DIAGRAM_STATS_H_
