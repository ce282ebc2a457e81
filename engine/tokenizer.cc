#include "engine/tokenizer.h"

#include <algorithm>
#include <string_view>

#include "engine/conditional_streams.h"
#include "lex/source_lexer.h"
#include "lex/unit_classes.h"

namespace qvb {
namespace {

// Units >= 128 are word units: GB2312 and UTF-8 text stays opaque.
bool IsIdentStart(char16_t c) { return IsWordUnit(c) && !IsDigitUnit(c); }

// Splits a run of code into words, numbers and punctuators. The lexer has
// taken out every literal, directive and line end, so an apostrophe here
// is a digit separator.
class CodeSplitter {
 public:
  CodeSplitter(std::u16string_view s, std::vector<Token>& tokens)
      : s_(s), tokens_(tokens) {}

  void Split(size_t i, size_t end) {
    while (i < end) {
      const char16_t c = s_[i];
      if (IsBlank(c)) {
        ++i;
        continue;
      }
      const size_t start = i;
      TokenKind kind = TokenKind::kPunct;
      if (IsIdentStart(c)) {
        while (i < end && IsWordUnit(s_[i])) ++i;
        kind = TokenKind::kIdentifier;
      } else if (IsDigitUnit(c) ||
                 (c == u'.' && i + 1 < end && IsDigitUnit(s_[i + 1]))) {
        i = NumberEnd(i, end);
        kind = TokenKind::kNumber;
      } else if (c == u':' && i + 1 < end && s_[i + 1] == u':') {
        i += 2;
      } else {
        i += 1;
      }
      Add(tokens_, s_, start, i, kind);
    }
  }

  static void Add(std::vector<Token>& tokens, std::u16string_view s,
                  size_t begin, size_t end, TokenKind kind) {
    Token t;
    t.begin = static_cast<uint32_t>(begin);
    t.end = static_cast<uint32_t>(end);
    t.kind = kind;
    t.keyword = kind == TokenKind::kIdentifier
                    ? KeywordOf(s.substr(begin, end - begin))
                    : Keyword::kNone;
    t.match = kNoMatch;
    t.branch = kMainBranch;
    tokens.push_back(t);
  }

 private:
  size_t NumberEnd(size_t i, size_t end) const {
    ++i;
    while (i < end) {
      const char16_t c = s_[i];
      const char16_t before = s_[i - 1];
      if (IsWordUnit(c) || c == u'.' || c == u'\'') {
        ++i;
      } else if ((c == u'+' || c == u'-') &&
                 (before == u'e' || before == u'E' || before == u'p' ||
                  before == u'P')) {
        ++i;
      } else {
        break;
      }
    }
    return i;
  }

  std::u16string_view s_;
  std::vector<Token>& tokens_;
};

}  // namespace

std::vector<Token> Tokenize(std::u16string_view body) {
  std::vector<Token> tokens;
  // At most one token per unit, reserved at once: the list is never copied
  // while it grows (which for a large body held it twice over), and the
  // pages of what stays unused are never touched.
  tokens.reserve(body.size() + 1);
  std::vector<uint32_t> directives;  // indexes of the directive tokens
  CodeSplitter code(body, tokens);
  BasicSourceLexer<char16_t> lexer(body, 0, /*line_has_code=*/true,
                                   SourceForm::kNormalisedBody);
  for (SourceToken t = lexer.Next(); t.kind != SourceTokenKind::kEnd;
       t = lexer.Next()) {
    switch (t.kind) {
      case SourceTokenKind::kLineEnd:
        break;
      case SourceTokenKind::kSplice:  // its backslash stays text
        CodeSplitter::Add(tokens, body, t.begin, t.begin + 1,
                          TokenKind::kPunct);
        break;
      case SourceTokenKind::kString:
      case SourceTokenKind::kRawString:
        CodeSplitter::Add(tokens, body, t.begin, t.end, TokenKind::kString);
        break;
      case SourceTokenKind::kChar:
        CodeSplitter::Add(tokens, body, t.begin, t.end, TokenKind::kCharacter);
        break;
      case SourceTokenKind::kDirective:
        directives.push_back(static_cast<uint32_t>(tokens.size()));
        CodeSplitter::Add(tokens, body, t.begin, t.end, TokenKind::kDirective);
        break;
      default:  // code; a body has no comments, its digraphs are code
        code.Split(t.begin, t.end);
        break;
    }
  }
  AssignStreams(body, tokens, directives);
  return tokens;
}

}  // namespace qvb
