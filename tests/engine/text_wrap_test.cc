#include "engine/text_wrap.h"

#include <gtest/gtest.h>

#include <string>

#include "diagram_checks.h"

namespace qvb {
namespace {

// The lines of `text` at `width`, joined by `|`.
std::string Wrapped(const std::string& text, int width) {
  std::u16string u = Widen(text);
  std::vector<Span> lines;
  TextWrapper(u).Wrap({0, static_cast<uint32_t>(u.size())}, width, &lines);
  std::string out;
  for (Span l : lines) {
    if (!out.empty()) out += '|';
    out += text.substr(l.begin, l.end - l.begin);
  }
  return out;
}

TEST(TextWrap, BreaksAtBlanksElseBetweenCharacters) {
  struct Case {
    std::string text;
    int width;
    std::string lines;
  } kCases[] = {
      {"a = f(x, y);", 20, "a = f(x, y);"},
      {"a = f(x, y);", 8, "a = f(x,|y);"},
      {"a = f(x, y);", 7, "a =|f(x,|y);"},
      {"  padded   out  ", 6, "padded|out"},
      {"abcdefghij", 4, "abcd|efgh|ij"},
      // UTF-8: three units per character, never cut inside one.
      {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 4,
       "\xE4\xB8\xAD|\xE6\x96\x87|\xE5\xAD\x97"},
      // GB2312: two units per character.
      {"x\xD6\xD0\xCE\xC4\xD7\xD6", 4, "x\xD6\xD0|\xCE\xC4\xD7\xD6"},
      // A character wider than the cell is cut rather than lost.
      {"\xE4\xB8\xAD", 2, "\xE4\xB8|\xAD"},
      {"   ", 5, ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Wrapped(c.text, c.width), c.lines) << c.text << " @" << c.width;
  }
}

TEST(TextWrap, KeepsSurrogatePairsWhole) {
  std::u16string u = u"ab\U0001F600cd";
  std::vector<Span> lines;
  TextWrapper text(u);
  text.Wrap({0, static_cast<uint32_t>(u.size())}, 3, &lines);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].end, 2u);  // "ab", then the pair with "c", then "d"
  EXPECT_EQ(lines[1].end, 5u);
  EXPECT_EQ(text.CountLines({0, static_cast<uint32_t>(u.size())}, 3), 3);
}

}  // namespace
}  // namespace qvb
