/*
 * Reduces C or C++ text to its significant bytes. It runs SourceLexer over the text, drops comment
 * tokens, and keeps the bytes of every other token except blanks and backslashes. A directive
 * token is reduced again by a recursive call with line_has_code true, so comments inside a
 * preprocessor line are dropped too.
 */
#include "testing/significant_bytes.h"

#include "lex/source_lexer.h"

namespace qvb {
namespace {

// The backslash goes with the blanks because the body text turns an escaped line end into a blank,
// so both sides compare equal.
bool IsDropped(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
         c == '\f' || c == '\\';
}

}  // namespace

std::string Significant(std::string_view text, bool line_has_code) {
  std::string out;
  SourceLexer lexer(text, 0, line_has_code);
  for (SourceToken t = lexer.Next(); t.kind != SourceTokenKind::kEnd;
       t = lexer.Next()) {
    if (t.kind == SourceTokenKind::kLineComment ||
        t.kind == SourceTokenKind::kBlockComment) {
      continue;
    }
    if (t.kind == SourceTokenKind::kDirective) {
      out += Significant(text.substr(t.begin, t.end - t.begin), true);
      continue;
    }
    for (size_t i = t.begin; i < t.end; ++i) {
      if (!IsDropped(text[i])) out.push_back(text[i]);
    }
  }
  return out;
}

std::string SignificantOfBodyText(std::string_view body_text) {
  std::string out;
  for (char c : body_text) {
    if (!IsDropped(c)) out.push_back(c);
  }
  return out;
}

}  // namespace qvb
