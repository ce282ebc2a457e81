/*
 * Checks that IsWordUnit accepts letters, digits, "_", "$" and every unit from 0x80 up, in both
 * widths, including U+4E2D and U+FFFF.
 */
#include "lex/word_units.h"

#include <gtest/gtest.h>

namespace qvb {
namespace {

TEST(WordUnitsTest, TheSameUnitsForBytesAndWidenedUnits) {
  for (unsigned u = 0; u < 0x100; ++u) {
    const bool word = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                      (u >= '0' && u <= '9') || u == '_' || u == '$' ||
                      u >= 0x80;
    EXPECT_EQ(IsWordUnit(static_cast<char>(u)), word) << u;
    EXPECT_EQ(IsWordUnit(static_cast<char16_t>(u)), word) << u;
  }
  EXPECT_TRUE(IsWordUnit(u'\u4E2D'));
  EXPECT_TRUE(IsWordUnit(u'\uFFFF'));
}

}  // namespace
}  // namespace qvb
