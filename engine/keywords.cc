/*
 * Maps identifiers to keywords, and keywords to their statement properties, from one constant
 * table. KeywordOf filters by length, then scans the table row by row. Each spelling is compared
 * unit by unit against the UTF-16 word. The three predicates look a row up through kRows, an array
 * indexed by enum value. They return false for kNone and for any value without a row.
 */
#include "engine/keywords.h"

#include <array>

namespace qvb {
namespace {

struct KeywordRow {
  Keyword keyword;
  const char* spelling;
  bool starts_statement;
  bool heads_compound;
  bool jumps;
};

// clang-format off
constexpr KeywordRow kKeywords[] = {
    // keyword             spelling     starts  heads  jumps
    {Keyword::kIf,        "if",        true,   true,  false},
    {Keyword::kElse,      "else",      true,   false, false},
    {Keyword::kWhile,     "while",     true,   true,  false},
    {Keyword::kFor,       "for",       true,   true,  false},
    {Keyword::kDo,        "do",        true,   true,  false},
    {Keyword::kSwitch,    "switch",    true,   true,  false},
    {Keyword::kCase,      "case",      true,   false, false},
    {Keyword::kDefault,   "default",   true,   false, false},
    {Keyword::kBreak,     "break",     true,   false, true},
    {Keyword::kContinue,  "continue",  true,   false, true},
    {Keyword::kReturn,    "return",    true,   false, true},
    {Keyword::kGoto,      "goto",      true,   false, true},
    {Keyword::kThrow,     "throw",     false,  false, true},
    {Keyword::kTry,       "try",       true,   true,  false},
    {Keyword::kCatch,     "catch",     false,  false, false},
    {Keyword::kMsTry,     "__try",     true,   true,  false},
    {Keyword::kMsExcept,  "__except",  false,  false, false},
    {Keyword::kMsFinally, "__finally", false,  false, false},
    {Keyword::kConstexpr, "constexpr", false,  false, false},
    {Keyword::kConsteval, "consteval", false,  false, false},
    {Keyword::kCoReturn,  "co_return", true,   false, true},
};
// clang-format on

constexpr size_t Length(const char* s) {
  size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

constexpr size_t LongestSpelling() {
  size_t longest = 0;
  for (const KeywordRow& row : kKeywords) {
    if (Length(row.spelling) > longest) longest = Length(row.spelling);
  }
  return longest;
}

// Each keyword's row, by its enum value.
constexpr std::array<const KeywordRow*, 32> IndexRows() {
  // Slots of enum values that have no row, kNone (0) among them, stay nullptr; RowOf's callers
  // test for that.
  std::array<const KeywordRow*, 32> rows{};
  for (const KeywordRow& row : kKeywords) {
    rows[static_cast<size_t>(row.keyword)] = &row;
  }
  return rows;
}
constexpr std::array<const KeywordRow*, 32> kRows = IndexRows();

bool Spells(std::u16string_view word, const char* spelling) {
  size_t i = 0;
  for (; spelling[i] != '\0'; ++i) {
    // Each ASCII character is widened to char16_t, so only the exact units match.
    if (i >= word.size() || word[i] != static_cast<char16_t>(spelling[i])) {
      return false;
    }
  }
  // The word must end where the spelling does. For "double" against "do", i stops at 2 while the
  // size is 6, so the result is false.
  return i == word.size();
}

const KeywordRow* RowOf(Keyword k) { return kRows[static_cast<size_t>(k)]; }

}  // namespace

Keyword KeywordOf(std::u16string_view word) {
  // Most identifiers of real code are no keyword; the length rules nearly
  // all of them out before any comparison.
  if (word.size() < 2 || word.size() > LongestSpelling()) return Keyword::kNone;
  for (const KeywordRow& row : kKeywords) {
    // Checking the first unit skips most rows without calling Spells. Spellings are distinct, so
    // the first full match is the only one.
    if (static_cast<char16_t>(row.spelling[0]) == word[0] &&
        Spells(word, row.spelling)) {
      return row.keyword;
    }
  }
  return Keyword::kNone;
}

bool IsJumpKeyword(Keyword k) {
  const KeywordRow* row = RowOf(k);
  return row != nullptr && row->jumps;
}

bool StartsStatement(Keyword k) {
  const KeywordRow* row = RowOf(k);
  return row != nullptr && row->starts_statement;
}

bool HeadsCompound(Keyword k) {
  const KeywordRow* row = RowOf(k);
  return row != nullptr && row->heads_compound;
}

}  // namespace qvb
