#include "lex/directive_tokens.h"

#include "lex/literals.h"
#include "lex/unit_classes.h"

namespace qvb {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Skips blanks, comments and escaped line ends from `at`.
size_t SkipSpace(std::string_view text, size_t at) {
  while (at < text.size()) {
    if (IsBlank(text[at])) {
      ++at;
    } else if (text[at] == '\\' && at + 1 < text.size() &&
               IsLineEndUnit(text[at + 1])) {
      at += 2;
    } else if (text.compare(at, 2, "/*") == 0) {
      const size_t close = text.find("*/", at + 2);
      at = close == std::string_view::npos ? text.size() : close + 2;
    } else if (text.compare(at, 2, "//") == 0) {
      return text.size();
    } else {
      return at;
    }
  }
  return at;
}

// The end of the preprocessing number at `at`: digits, letters, `.`, a
// sign after an exponent letter, and `'` between digits.
size_t NumberEnd(std::string_view text, size_t at) {
  size_t i = at + 1;
  while (i < text.size()) {
    const char c = text[i];
    const char before = text[i - 1];
    if ((c == '+' || c == '-') &&
        (before == 'e' || before == 'E' || before == 'p' || before == 'P')) {
      ++i;
    } else if (IsWordUnit(c) || c == '.') {
      ++i;
    } else if (c == '\'' && i + 1 < text.size() && IsWordUnit(text[i + 1])) {
      i += 2;
    } else {
      break;
    }
  }
  return i;
}

// The end of the literal whose opening quote stands at `quote`, or npos
// when it is cut short.
size_t LiteralEnd(std::string_view text, size_t quote, LiteralPrefix prefix) {
  if (prefix == LiteralPrefix::kRaw) {
    const size_t end = RawStringEnd(text, quote);
    if (end != std::string_view::npos) return end;
  }
  const LiteralSpan span = QuotedLiteralEnd(text, quote);
  return span.closed ? span.end : std::string_view::npos;
}

// The operators of two units; every other punctuator is read as one unit.
bool IsTwoUnitOperator(std::string_view text) {
  for (const std::string_view op : {"<<", ">>", "<=", ">=", "==", "!=", "&&",
                                    "||", "##", "<:", ":>", "<%", "%>", "%:"}) {
    if (text == op) return true;
  }
  return false;
}

// The token at `at`, which is no blank; false when it is a literal cut
// short.
bool ReadToken(std::string_view text, size_t at, DirectiveToken* token) {
  const char c = text[at];
  size_t end = at + 1;
  token->kind = DirectiveTokenKind::kPunctuator;
  size_t quote = std::string_view::npos;
  LiteralPrefix prefix = LiteralPrefix::kNone;
  if (IsDigitUnit(c) ||
      (c == '.' && at + 1 < text.size() && IsDigitUnit(text[at + 1]))) {
    token->kind = DirectiveTokenKind::kNumber;
    end = NumberEnd(text, at);
  } else if (IsWordUnit(c)) {
    token->kind = DirectiveTokenKind::kIdentifier;
    while (end < text.size() && IsWordUnit(text[end])) ++end;
    if (end < text.size()) {
      prefix = PrefixOf(text.substr(at, end - at), text[end]);
      quote = end;
    }
  } else if (c == '\'' || c == '"') {
    prefix = LiteralPrefix::kPlain;
    quote = at;
  } else if (IsTwoUnitOperator(text.substr(at, 2))) {
    end = at + 2;
  }
  if (prefix != LiteralPrefix::kNone) {
    end = LiteralEnd(text, quote, prefix);
    if (end == std::string_view::npos) return false;
    token->kind = text[quote] == '\'' ? DirectiveTokenKind::kCharacter
                                      : DirectiveTokenKind::kString;
  }
  token->text = text.substr(at, end - at);
  return true;
}

}  // namespace

bool TokenizeDirective(std::string_view text, size_t max_tokens,
                       std::vector<DirectiveToken>* out) {
  for (size_t at = SkipSpace(text, 0); at < text.size();
       at = SkipSpace(text, at)) {
    DirectiveToken token;
    if (out->size() >= max_tokens || !ReadToken(text, at, &token)) {
      return false;
    }
    out->push_back(token);
    at += token.text.size();
  }
  return true;
}

}  // namespace qvb
