#include "engine/tokenizer.h"

#include <gtest/gtest.h>

#include <string>

#include "diagram_checks.h"

namespace qvb {
namespace {

// Token texts joined by `|`; tokens of a stream other than the main one
// marked `@N` after them, text-only tokens with a leading `~`.
std::string Joined(const std::string& body) {
  std::u16string u = Widen(body);
  std::string out;
  for (const Token& t : Tokenize(u)) {
    if (!out.empty()) out += '|';
    if (t.branch == kTextBranch) out += '~';
    out += body.substr(t.begin, t.end - t.begin);
    if (t.branch != kMainBranch && t.branch != kTextBranch) {
      out += '@' + std::to_string(t.branch);
    }
  }
  return out;
}

TEST(Tokenizer, SplitsLiteralsNumbersAndDirectives) {
  struct Case {
    std::string body;
    std::string tokens;
  } kCases[] = {
      {"s = \"a;\\\"}\";", "s|=|\"a;\\\"}\"|;"},
      {"c = '}'; d = '\\'';", "c|=|'}'|;|d|=|'\\''|;"},
      {"w = L\"x\" u8\"y\" u'z' U\"q\";", "w|=|L\"x\"|u8\"y\"|u'z'|U\"q\"|;"},
      {"r = R\"d(a)\" b)d\";", "r|=|R\"d(a)\" b)d\"|;"},
      {"n = 1'000'000 + 0x1e+5 + .5f;", "n|=|1'000'000|+|0x1e+5|+|.5f|;"},
      {"std::size_t k;", "std|::|size_t|k|;"},
      {"\xD6\xD0x = \xE4\xB8\xAD;", "\xD6\xD0x|=|\xE4\xB8\xAD|;"},
      {"#if A\nx; #else\ny; #endif\nz;", "#if A|x|;|#else|y@1|;@1|#endif|z|;"},
      {"#if 0\nx; #else\ny; #endif\n", "#if 0|x@1|;@1|#else|y|;|#endif"},
      {"a = 'b; c;", "a|=|'|b|;|c|;"},
      {"s = \"open", "s|=|\"open"},
  };
  for (const Case& c : kCases) EXPECT_EQ(Joined(c.body), c.tokens) << c.body;
}

TEST(Tokenizer, KnowsKeywordsOnlyAsWholeWords) {
  std::u16string u = u"if iffy else __try constexpr";
  std::vector<Token> t = Tokenize(u);
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].keyword, Keyword::kIf);
  EXPECT_EQ(t[1].keyword, Keyword::kNone);
  EXPECT_EQ(t[2].keyword, Keyword::kElse);
  EXPECT_EQ(t[3].keyword, Keyword::kMsTry);
  EXPECT_EQ(t[4].keyword, Keyword::kConstexpr);
}

TEST(Tokenizer, PairsBracketsAndLeavesStrayOnesAlone) {
  // { ( } ) : the brace pair survives the missing parenthesis.
  std::u16string u = u"{ ( } ) ]";
  std::vector<Token> t = Tokenize(u);
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].match, 2u);
  EXPECT_EQ(t[1].match, kNoMatch);
  EXPECT_EQ(t[3].match, kNoMatch);
  EXPECT_EQ(t[4].match, kNoMatch);
}

}  // namespace
}  // namespace qvb
