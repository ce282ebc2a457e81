// Splits a widened function body into the tokens the statement parser needs.
// Literals and directive lines are read by the lexer every part shares
// (lex/source_lexer.h, in its normalised-body form), so a body's text ends
// where the scanner's does. The parser works at statement level, so the
// code between is split only into words, numbers and operators of one unit
// each (except `::`, which must never look like a label's colon).
#ifndef QVB_ENGINE_TOKENIZER_H_
#define QVB_ENGINE_TOKENIZER_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/keywords.h"

namespace qvb {

enum class TokenKind : uint8_t {
  kIdentifier,  // also keywords and any run holding units >= 128
  kNumber,
  kString,     // with its prefix, raw strings included
  kCharacter,  // with its prefix
  kPunct,      // one unit, or `::`
  kDirective,  // from `#` up to (not including) its LF
};

// Which code a token belongs to. The body's own code and, in each
// conditional, the branch a compiler would take (the first that is not
// `#if 0`) make up the main stream. Every other branch whose brackets
// balance on its own (counting the taken branches of conditionals inside
// it) is a stream of its own, numbered in order; a branch that does not
// balance, and everything inside it, is text only.
inline constexpr uint16_t kMainBranch = 0;
inline constexpr uint16_t kTextBranch = 0xFFFF;

struct Token {
  uint32_t begin;  // offset of the first unit in the body
  uint32_t end;    // offset one past the last unit
  // For an opening bracket the index of its partner in the same stream,
  // kNoMatch when it has none. For a directive that starts a branch (#if,
  // #ifdef, #ifndef, #elif, #else...) the index of the directive that ends
  // that branch, kNoMatch when the body ends first. Else unused.
  uint32_t match;
  TokenKind kind;
  Keyword keyword;
  // The stream (see above). A directive belongs to the stream around it:
  // #if, #elif, #else and #endif to the one around their conditional.
  uint16_t branch;
};

inline constexpr uint32_t kNoMatch = 0xFFFFFFFFu;

// Returns the tokens of `body` in order. Never fails: any unit sequence
// gives tokens whose spans are increasing and disjoint; units <= 0x20 are
// blanks between tokens. Brackets ( [ { are paired with their partners in
// their own stream (directives and text-only tokens excluded); a bracket
// whose partner is missing keeps kNoMatch. The tokens of a stream other
// than the main one lie between the directive that starts its branch and
// the one that ends it, interrupted only by the streams of conditionals
// inside it.
std::vector<Token> Tokenize(std::u16string_view body);

// True for the units the engine treats as blank (space and control units).
inline bool IsBlank(char16_t c) { return c <= 0x20; }

}  // namespace qvb

#endif  // QVB_ENGINE_TOKENIZER_H_
