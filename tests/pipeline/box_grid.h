// Diagram texts for tests, drawn as they look: rows of UTF-8 box-drawing
// characters and text.
#ifndef QVB_TESTS_PIPELINE_BOX_GRID_H_
#define QVB_TESTS_PIPELINE_BOX_GRID_H_

#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"

namespace qvb {

// `rows` joined into one diagram text, each UTF-8 box-drawing character of
// the eleven turned into its code page 437 code; every other byte, such as
// those of "ó" (C3 B3, which equal the codes of ├ and │), is kept. The rows
// must be of equal length in bytes.
inline std::string Grid(const std::vector<std::string>& rows) {
  static const std::string_view kGlyphs[] = {"│", "┤", "┐", "└", "┴", "┬",
                                             "├", "─", "┼", "┘", "┌"};
  static const unsigned char kCodes[] = {179, 180, 191, 192, 193, 194,
                                         195, 196, 197, 217, 218};
  std::string out;
  size_t width = 0;
  for (const std::string& row : rows) {
    std::string bytes;
    for (size_t i = 0; i < row.size();) {
      size_t k = 0;
      while (k < 11 && row.compare(i, 3, kGlyphs[k]) != 0) ++k;
      if (k < 11) {
        bytes += static_cast<char>(kCodes[k]);
        i += 3;
      } else {
        bytes += row[i++];
      }
    }
    if (width == 0) width = bytes.size();
    EXPECT_EQ(bytes.size(), width) << "row of another width: " << row;
    out += bytes;
  }
  return out;
}

}  // namespace qvb

#endif  // QVB_TESTS_PIPELINE_BOX_GRID_H_
