// The real engine's drawing of a body, for tests of the writer. Kept in a
// file of its own because the engine and the writer both name their box
// code tables kBoxCodes.
#ifndef QVB_TESTS_PIPELINE_ENGINE_DRAWING_H_
#define QVB_TESTS_PIPELINE_ENGINE_DRAWING_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvb {

// Where the engine put a piece of text: the body's bytes [begin, end), or
// a label of its own when `label` is true (then `length` bytes of it).
struct TextPlacement {
  size_t row = 0;
  size_t col = 0;
  uint32_t begin = 0;
  uint32_t end = 0;
  bool label = false;
  size_t length = 0;
};

// The diagram of `body` (bytes widened one to one, as the client sends
// them) narrowed back to bytes, with where each piece of text went.
std::string DrawBody(std::string_view body,
                     std::vector<TextPlacement>* placements);

}  // namespace qvb

#endif  // QVB_TESTS_PIPELINE_ENGINE_DRAWING_H_
