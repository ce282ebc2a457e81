// The preprocessing tokens of a directive's text, as the macro table and
// the evaluator of conditions read them.
#ifndef QVB_LEX_DIRECTIVE_TOKENS_H_
#define QVB_LEX_DIRECTIVE_TOKENS_H_

#include <cstddef>
#include <string_view>
#include <vector>

namespace qvb {

enum class DirectiveTokenKind {
  kIdentifier,  // a run of units IsWordUnit takes, not starting with a digit
  kNumber,      // a preprocessing number: an integer literal or any other
  kCharacter,   // a character literal with its prefix, if any
  kString,      // a string literal, raw or not, with its prefix
  kPunctuator,  // <<, >>, <=, >=, ==, !=, &&, ||, ##, a digraph, else one unit
  // Made by no tokenizer: a reader's stand-in for tokens it cannot
  // evaluate.
  kOpaque,
};

struct DirectiveToken {
  DirectiveTokenKind kind = DirectiveTokenKind::kPunctuator;
  std::string_view text;  // a part of the text tokenized
};

// Appends the tokens of `text` to `out`. Every unit up to 0x20 (line ends
// included), each comment and each backslash before a line end separates
// tokens and is no token; an escaped line end inside a token is not
// joined. A preprocessing number takes digits, letters, `.`, a sign after
// e, E, p or P, and `'` before a letter or digit. Returns false, with the
// tokens so far appended, when a literal is cut short or `out` would hold
// more than `max_tokens`.
bool TokenizeDirective(std::string_view text, size_t max_tokens,
                       std::vector<DirectiveToken>* out);

}  // namespace qvb

#endif  // QVB_LEX_DIRECTIVE_TOKENS_H_
