#include "engine/text_wrap.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/diagram_checks.h"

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
      // A blank that would leave most of the line empty gives way to a
      // place after punctuation further on.
      {"a = f(x, y);", 7, "a = f(|x, y);"},
      {"  padded   out  ", 6, "padded|out"},
      // A loop header kept whole in a row breaks at blanks, its
      // semicolons ending no line of their own.
      {"for (i = 0; i < count; i++) {", 16, "for (i = 0; i <|count; i++) {"},
      {"for (i = 0; i < count; i++) {", 30, "for (i = 0; i < count; i++) {"},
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

TEST(TextWrap, BreaksAfterPunctuationBeforeItCutsAWord) {
  struct Case {
    std::string text;
    int width;
    std::string lines;
  } kCases[] = {
      // After `(` or `->`, never inside the operator.
      {"x = curlx_sltosi(data->set.tcp_keepidle);", 20,
       "x = curlx_sltosi(|data->set.|tcp_keepidle);"},
      {"curlx_sltosi(data->set.tcp_keepidle);", 21,
       "curlx_sltosi(data->|set.tcp_keepidle);"},
      {"f(x)->g(y)", 6, "f(x)->|g(y)"},
      {"std::vector<int>", 8, "std::|vector<|int>"},
      {"a,b,c,d", 4, "a,b,|c,d"},
      // Not before a closer, nor after `.` in a number or `%` in a format.
      {"f(a,b),c", 5, "f(a,|b),c"},
      {"x=3.14159", 6, "x=|3.1415|9"},
      {"\"%d%s%d\"", 5, "\"%d%s|%d\""},
      // A word longer than the cell is cut after `_` or before a capital
      // when that leaves more than half a line, else where the cell ends.
      {"CURLE_PEER_FAILED_VERIFICATION", 20, "CURLE_PEER_FAILED_|VERIFICATION"},
      {"createStringObjectFromLongLong", 20, "createStringObject|FromLongLong"},
      {"A_verylongwordwithoutjoints", 10, "A_verylong|wordwithou|tjoints"},
      // Between two characters of text.
      {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6\xE4\xB8\xB2", 7,
       "\xE4\xB8\xAD\xE6\x96\x87|\xE5\xAD\x97\xE7\xAC\xA6|\xE4\xB8\xB2"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Wrapped(c.text, c.width), c.lines) << c.text << " @" << c.width;
  }
}

TEST(TextWrap, TheWholeBodyDecidesHowUnitsFormCharacters) {
  // E4 B8 AD would be one UTF-8 character, but CE after it is no UTF-8:
  // the body is GBK, whose pairs are E4 B8 and AD CE.
  EXPECT_EQ(Wrapped("\xE4\xB8\xAD\xCE", 3), "\xE4\xB8|\xAD\xCE");
  EXPECT_FALSE(TextWrapper(Widen("\xE4\xB8\xAD\xCE")).utf8());
  EXPECT_TRUE(TextWrapper(Widen("\xE4\xB8\xAD ok")).utf8());
  // In GBK a second unit may be ASCII; the pair stays whole.
  EXPECT_EQ(Wrapped("ab\x81\x40"
                    "cd",
                    3),
            "ab|\x81\x40"
            "c|d");
}

TEST(TextWrap, LongestPieceIsWhereWordsWouldBeCut) {
  struct Case {
    std::string text;
    int piece;
  } kCases[] = {
      {"x = curlx_sltosi(data->set.tcp_keepidle);", 14},
      {"return CURLE_OK;", 9},
      {"\xE4\xB8\xAD\xE6\x96\x87", 3},
      {"", 0},
  };
  for (const Case& c : kCases) {
    std::u16string u = Widen(c.text);
    EXPECT_EQ(TextWrapper(u).LongestPiece({0, static_cast<uint32_t>(u.size())}),
              c.piece)
        << c.text;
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
