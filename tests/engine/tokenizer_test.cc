#include "engine/tokenizer.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/diagram_checks.h"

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
      // A stray apostrophe costs the rest of its line, as in the scanner.
      {"a = 'b; c;\nd;", "a|=|'b; c;|d|;"},
      // Line ends are blanks in a body, so a `#` starts a directive
      // wherever it stands; comments and digraphs are gone or code.
      {"x; # define Y\n/ *p; <% %>", "x|;|# define Y|/|*|p|;|<|%|%|>"},
      {"s = \"open", "s|=|\"open"},
      // A stray quote costs the rest of its line, as in the scanner.
      {"s = \"open\nx; y;", "s|=|\"open|x|;|y|;"},
  };
  for (const Case& c : kCases) EXPECT_EQ(Joined(c.body), c.tokens) << c.body;
}

TEST(Tokenizer, GivesBranchesThatBalanceAStreamOfTheirOwn) {
  struct Case {
    std::string body;
    std::string tokens;
  } kCases[] = {
      // Each later branch of an #elif chain is a stream of its own.
      {"#if A\na; #elif B\nb; #else\nc; #endif\n",
       "#if A|a|;|#elif B|b@1|;@1|#else|c@2|;@2|#endif"},
      // A branch that does not balance is text, with all inside it.
      {"#ifdef A\nif (a) { #else\nif (b) { #if C\nx; #else\ny; #endif\n"
       "#endif\n} }",
       "#ifdef A|if|(|a|)|{|#else|~if|~(|~b|~)|~{|~#if C|~x|~;|~#else|~y|~;|"
       "~#endif|#endif|}|}"},
      // Inside an #if 0 that balances, a conditional splits again; its
      // first branch belongs to the stream around it.
      {"#if 0\na(); #if B\nb; #else\nc; #endif\n#endif\n",
       "#if 0|a@1|(@1|)@1|;@1|#if B@1|b@1|;@1|#else@1|c@2|;@2|#endif@1|"
       "#endif"},
      // The taken branch counts for the balance of the branch around it.
      {"#if 0\n#ifdef X\n{ #else\n{ #endif\n} #endif\n",
       "#if 0|#ifdef X@1|{@1|#else@1|~{|#endif@1|}@1|#endif"},
      // An #else without its #if starts a branch not taken of a
      // conditional begun before the body; an #endif without it is an
      // ordinary directive.
      {"#else\nx; #endif\ny;", "#else|x@1|;@1|#endif|y|;"},
      {"x; #endif\ny;", "x|;|#endif|y|;"},
  };
  for (const Case& c : kCases) EXPECT_EQ(Joined(c.body), c.tokens) << c.body;
}

TEST(Tokenizer, LinksBranchesToTheirEndsAndPairsBracketsPerStream) {
  //                0     1 2 3 4  5      6 7 8 9  10
  std::u16string u = u"#if A\nf(); #else\ng(); #endif\n";
  std::vector<Token> t = Tokenize(u);
  ASSERT_EQ(t.size(), 11u);
  EXPECT_EQ(t[0].match, 5u);   // #if A ends at #else
  EXPECT_EQ(t[5].match, 10u);  // #else ends at #endif
  EXPECT_EQ(t[10].match, kNoMatch);
  EXPECT_EQ(t[2].match, 3u);  // f ( )
  EXPECT_EQ(t[7].match, 8u);  // g ( ) in the #else stream
  // Brackets never pair across streams.
  std::u16string v = u"#if A\n( #else\n) #endif\n";
  std::vector<Token> w = Tokenize(v);
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1].match, kNoMatch);
  EXPECT_EQ(w[3].branch, kTextBranch);
}

TEST(Tokenizer, ReadsLiteralsInLinearTime) {
  EXPECT_EQ(Joined("a = 'x'; c = '\\'';"), "a|=|'x'|;|c|=|'\\''|;");
  // Four megabytes of `'\` with no partner anywhere: one literal, cut at
  // the end. When each apostrophe looked to the end of the body for its
  // partner this took hours.
  std::u16string body;
  for (int i = 0; i < 2 << 20; ++i) body += u"'\\";
  const std::vector<Token> tokens = Tokenize(body);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].kind, TokenKind::kCharacter);
  EXPECT_EQ(tokens[0].end, body.size());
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
