#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qvb {
namespace {

using std::string_literals::operator""s;

TEST(Utf8Test, DecodesWellFormedTextAndReplacesEachMaximalBadPart) {
  struct Case {
    const char* what;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"empty", ""s, u""},
      {"ASCII and a NUL", "int a;\0\r\n"s, u"int a;\0\r\n"s},
      {"mark stays", "\xEF\xBB\xBFx"s, u"\uFEFFx"},
      {"two and three bytes", "\xC3\xA9\xE4\xB8\xAD\xE2\x94\x82"s,
       u"\u00E9\u4E2D\u2502"},
      {"four bytes become a surrogate pair", "\xF0\x9F\x98\x80"s,
       u"\U0001F600"},
      {"overlong", "\xC0\x80"s, u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF"s, u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80"s, u"\uFFFD\uFFFD\uFFFD"},
      {"truncated at the end", "a\xE4\xB8"s, u"a\uFFFD"},
      {"broken by a new character", "\xE4\xB8"s + "A", u"\uFFFDA"},
      {"broken by a new lead", "\xE4\xB8\xC3\xA9"s, u"\uFFFD\u00E9"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80"s, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"stray continuation", "\x80x"s, u"\uFFFDx"},
      {"no lead byte", "\xFF\xF5"s, u"\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.what;
  }
}

TEST(Utf8Test, EncodesAndReplacesUnpairedSurrogates) {
  EXPECT_EQ(Utf16ToUtf8(u"A\u00E4\u2502\U0001F600"),
            "A\xC3\xA4\xE2\x94\x82\xF0\x9F\x98\x80");
  const std::u16string broken{u'a', 0xD800, u'b', 0xDC00, 0xFFFD};
  EXPECT_EQ(Utf16ToUtf8(broken),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\xEF\xBF\xBD");
  // A replacement of the caller's own stands only for the broken units.
  EXPECT_EQ(Utf16ToUtf8(broken, U'?'), "a?b?\xEF\xBF\xBD");
}

// Units that each carry one byte, as a body travels to the service, decode
// as the bytes would; a unit above 0xFF is never part of a sequence.
TEST(Utf8Test, DecodesUnitsThatCarryBytes) {
  const std::u16string units{0xE4, 0xB8, 0xAD, 0xC3, 0x1A9, 0x41};
  Utf8Char c = DecodeUtf8At(std::u16string_view(units), 0);
  EXPECT_TRUE(c.well_formed);
  EXPECT_EQ(c.code_point, U'\u4E2D');
  EXPECT_EQ(c.length, 3u);
  c = DecodeUtf8At(std::u16string_view(units), 3);
  EXPECT_FALSE(c.well_formed);
  EXPECT_EQ(c.length, 1u);
  c = DecodeUtf8At(std::u16string_view(units), 4);
  EXPECT_FALSE(c.well_formed);
  EXPECT_EQ(c.length, 1u);
}

}  // namespace
}  // namespace qvb
