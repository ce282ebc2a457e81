/*
 * Tests the screen columns given to single code points. CJK ideographs, fullwidth forms, the
 * ideographic space and emoji take 2 columns, and combining marks and the zero-width space take 0.
 * Everything else takes 1, including controls, surrogates and values past U+10FFFF. A second test
 * checks that DisplayWidth ignores the C library locale and leaves it unchanged.
 */
#include "platform/display_width.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace qvb {
namespace {

TEST(DisplayWidthTest, ColumnsOfCharacters) {
  struct Case {
    char32_t code_point;
    int columns;
  } cases[] = {
      {U'a', 1},
      {U'~', 1},
      {U'é', 1},
      {U'ó', 1},
      {U'Ŀ', 1},
      {U'ٳ', 1},
      {U'─', 1},
      {U'┼', 1},
      {U'中', 2},
      {U'乳', 2},
      {U'\u4CF4', 2},
      {U'Ａ', 2},
      {U'\u3000', 2},
      {U'😳', 2},
      {U'\u0301', 0},
      {U'\u0333', 0},
      {U'\u200B', 0},
      {U'\t', 1},
      {U'\x7F', 1},
      {U'\u0085', 1},
      {U'\U0010FFFF', 1},
      {char32_t{0x110000}, 1},
      {char32_t{0xD800}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayWidth(c.code_point), c.columns)
        << "U+" << std::hex << static_cast<uint32_t>(c.code_point);
  }
}

TEST(DisplayWidthTest, TheProcessLocaleNeitherMattersNorChanges) {
  // The locale name is copied into a string, because the pointer setlocale returns may be
  // overwritten by the later calls.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_STREQ(std::setlocale(LC_CTYPE, "C"), "C");
  EXPECT_EQ(DisplayWidth(U'中'), 2);
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace qvb
