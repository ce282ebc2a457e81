/*
 * Checks the unit classifiers in both char and char16_t. For every value below 0x100, both widths
 * must agree with a reference predicate. Wide units above 0xFF must not match through their low
 * byte alone.
 */
#include "lex/unit_classes.h"

#include <gtest/gtest.h>

namespace qvb {
namespace {

TEST(UnitClassesTest, WordUnitsAlikeInBothWidths) {
  // Where char is signed, static_cast<char> turns 0x80 through 0xFF into negative values. Those
  // are still expected to be word units, so the classifier must treat high bytes as word units
  // whatever their sign.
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

TEST(UnitClassesTest, DigitsBlanksAndLineEndsAlikeInBothWidths) {
  for (unsigned u = 0; u < 0x100; ++u) {
    const bool digit = u >= '0' && u <= '9';
    const bool blank = u == ' ' || u == '\t' || u == '\v' || u == '\f';
    const bool line_end = u == '\n' || u == '\r';
    EXPECT_EQ(IsDigitUnit(static_cast<char>(u)), digit) << u;
    EXPECT_EQ(IsDigitUnit(static_cast<char16_t>(u)), digit) << u;
    EXPECT_EQ(IsLineBlank(static_cast<char>(u)), blank) << u;
    EXPECT_EQ(IsLineBlank(static_cast<char16_t>(u)), blank) << u;
    EXPECT_EQ(IsLineEndUnit(static_cast<char>(u)), line_end) << u;
    EXPECT_EQ(IsLineEndUnit(static_cast<char16_t>(u)), line_end) << u;
  }
  // A unit that only matches in its low byte is none of them.
  EXPECT_FALSE(IsDigitUnit(u'\u0130'));
  EXPECT_FALSE(IsLineBlank(u'\u0120'));
  EXPECT_FALSE(IsLineEndUnit(u'\u010A'));
}

}  // namespace
}  // namespace qvb
