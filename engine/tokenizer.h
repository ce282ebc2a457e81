// Splits a widened function body into the tokens the statement parser needs.
// The parser works at statement level, so the tokenizer only has to get
// literals, brackets, keywords and directive lines right; operators are
// single units (except `::`, which must never look like a label's colon).
#ifndef QVB_ENGINE_TOKENIZER_H_
#define QVB_ENGINE_TOKENIZER_H_

#include <cstdint>
#include <string_view>
#include <vector>

namespace qvb {

enum class TokenKind : uint8_t {
  kIdentifier,  // also keywords and any run holding units >= 128
  kNumber,
  kString,     // with its prefix, raw strings included
  kCharacter,  // with its prefix
  kPunct,      // one unit, or `::`
  kDirective,  // from `#` up to (not including) its LF
};

// Keywords the parser acts on; every other identifier is kNone.
enum class Keyword : uint8_t {
  kNone,
  kIf,
  kElse,
  kWhile,
  kFor,
  kDo,
  kSwitch,
  kCase,
  kDefault,
  kBreak,
  kContinue,
  kReturn,
  kGoto,
  kThrow,
  kTry,
  kCatch,
  kMsTry,      // __try
  kMsExcept,   // __except
  kMsFinally,  // __finally
  kConstexpr,
  kConsteval,
  kCoReturn,
};

struct Token {
  uint32_t begin;  // offset of the first unit in the body
  uint32_t end;    // offset one past the last unit
  TokenKind kind;
  Keyword keyword;
  // Set for tokens of a conditional's later branch (#else, #elif) or of an
  // `#if 0` branch: they take no part in the structure and come back as text.
  bool inactive;
  // For an opening bracket the index of its partner, for others unused;
  // kNoMatch when the bracket has no partner.
  uint32_t match;
};

inline constexpr uint32_t kNoMatch = 0xFFFFFFFFu;

// Returns the tokens of `body` in order. Never fails: any unit sequence
// gives tokens whose spans are increasing and disjoint; units <= 0x20 are
// blanks between tokens. Brackets ( [ { are paired with their partners
// (inactive and directive tokens excluded); a bracket whose partner is
// missing keeps kNoMatch.
std::vector<Token> Tokenize(std::u16string_view body);

// True for the units the engine treats as blank (space and control units).
inline bool IsBlank(char16_t c) { return c <= 0x20; }

}  // namespace qvb

#endif  // QVB_ENGINE_TOKENIZER_H_
