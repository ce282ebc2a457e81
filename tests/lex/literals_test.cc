// Literal prefixes and raw strings read alike from source bytes and from
// widened bodies: each case is checked in both.
#include "lex/literals.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "protocol/byte_units.h"

namespace qvb {
namespace {

// A prefix is matched exactly and by case, so `l`, `Lu` and `u16` give kNone, as does an empty
// word. A trailing `R` makes a raw prefix only before a double quote; before an apostrophe `R` and
// `u8R` are no prefix at all.
TEST(LiteralsTest, PrefixesTable) {
  struct Case {
    const char* word;
    char quote;
    LiteralPrefix prefix;
  } cases[] = {
      {"L", '"', LiteralPrefix::kPlain},   {"u", '\'', LiteralPrefix::kPlain},
      {"U", '"', LiteralPrefix::kPlain},   {"u8", '\'', LiteralPrefix::kPlain},
      {"R", '"', LiteralPrefix::kRaw},     {"LR", '"', LiteralPrefix::kRaw},
      {"uR", '"', LiteralPrefix::kRaw},    {"UR", '"', LiteralPrefix::kRaw},
      {"u8R", '"', LiteralPrefix::kRaw},   {"R", '\'', LiteralPrefix::kNone},
      {"u8R", '\'', LiteralPrefix::kNone}, {"", '"', LiteralPrefix::kNone},
      {"x", '"', LiteralPrefix::kNone},    {"Lu", '"', LiteralPrefix::kNone},
      {"u16", '"', LiteralPrefix::kNone},  {"l", '"', LiteralPrefix::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrefixOf(std::string_view(c.word), c.quote), c.prefix) << c.word;
    const std::u16string word = Widen(c.word);
    EXPECT_EQ(PrefixOf(std::u16string_view(word), char16_t(c.quote)), c.prefix)
        << c.word << " (widened)";
  }
}

// The end is one past the closing quote, so `"a" x` gives 3. Without a partner, the literal stops
// where its line ends, whether LF, CR LF or a lone CR, and closed is false; `'open` runs to its
// length, 5. A backslash before the line end splices the lines, so `"a\` LF `b"` ends at 6.
TEST(LiteralsTest, QuotedLiteralsEndTable) {
  struct Case {
    const char* text;  // the quote stands at 0
    size_t end;
    bool closed;
  } cases[] = {
      {"\"a\" x", 3, true},
      {"'x' y", 3, true},
      {"\"a\\\"b\" x", 6, true},
      {"'\\'' x", 4, true},
      {"\"a'b\" x", 5, true},
      // A stray quote costs the rest of its line, whatever its end.
      {"\"open\nx\"", 5, false},
      {"\"open\r\nx\"", 5, false},
      {"\"open\rx\"", 5, false},
      {"'open", 5, false},
      // An escaped line end is spliced: the literal goes on.
      {"\"a\\\nb\" x", 6, true},
      {"\"a\\\r\nb\" x", 7, true},
      {"\"a\\", 3, false},
  };
  for (const Case& c : cases) {
    const std::string_view bytes = c.text;
    // The quote at 0 is passed as the start; no text comes before it.
    const LiteralSpan span = QuotedLiteralEnd(bytes, 0);
    EXPECT_EQ(span.end, c.end) << c.text;
    EXPECT_EQ(span.closed, c.closed) << c.text;
    const std::u16string units = Widen(bytes);
    const LiteralSpan wide = QuotedLiteralEnd(std::u16string_view(units), 0);
    EXPECT_EQ(wide.end, c.end) << c.text << " (widened)";
    EXPECT_EQ(wide.closed, c.closed) << c.text << " (widened)";
  }
}

// The end is one past the closing quote. In `R"d(a)d)d"` the first `)d` is followed by `)`, not a
// quote, so reading goes on to the `)d"` that ends at 10. An opening that is valid but never
// closed runs to the end of the text (15). A delimiter of 16 characters is allowed (2 + 16 + 3 +
// 16 + 1 = 38); 17, a blank, a control byte, `)`, a backslash, or no `(` at all gives kNoRaw.
TEST(LiteralsTest, RawStringEndsTable) {
  // npos here means the text after the `R` opens no raw string.
  constexpr size_t kNoRaw = std::string_view::npos;
  struct Case {
    std::string text;  // the quote stands at 1, after an R
    size_t end;
  } cases[] = {
      {"R\"(a)\" x", 6},
      {"R\"d(a)\" b)d\" x", 12},
      {"R\"d(a)d)d\"", 10},
      {"R\"(never closed", 15},
      {"R\"(\n\")\" spans lines", 7},
      {"R\"" + std::string(16, 'd') + "(x)" + std::string(16, 'd') + "\"", 38},
      {"R\"" + std::string(17, 'd') + "(x)" + std::string(17, 'd') + "\"",
       kNoRaw},
      {"R\"a b(x)a b\"", kNoRaw},
      {"R\"a\x01(x)a\x01\"", kNoRaw},
      {"R\"a)(x)a)\"", kNoRaw},
      {"R\"a\\(x)a\\\"", kNoRaw},
      {"R\"abc", kNoRaw},
      {"R\"", kNoRaw},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RawStringEnd(std::string_view(c.text), 1), c.end) << c.text;
    const std::u16string units = Widen(c.text);
    EXPECT_EQ(RawStringEnd(std::u16string_view(units), 1), c.end)
        << c.text << " (widened)";
  }
}

}  // namespace
}  // namespace qvb
