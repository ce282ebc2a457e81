// Read-only questions about the tokens of a body that the statement parser
// asks again and again: is this the punctuator c, which keyword is it, where
// does its bracket close, does a label or a macro call start here.
#ifndef QVB_ENGINE_TOKEN_VIEW_H_
#define QVB_ENGINE_TOKEN_VIEW_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/keywords.h"
#include "engine/statement.h"
#include "engine/tokenizer.h"

namespace qvb {

// Expects `tokens` from Tokenize(body); both must outlive the view. Token
// indexes passed in must be valid.
class TokenView {
 public:
  TokenView(std::u16string_view body, const std::vector<Token>& tokens)
      : s_(body), t_(tokens) {}

  // A directive line or a token of another stream than the one read.
  bool Trivia(size_t k) const {
    return t_[k].kind == TokenKind::kDirective || t_[k].branch != stream_;
  }
  // The one-unit punctuator c of the stream read.
  bool Is(size_t k, char16_t c) const {
    return t_[k].kind == TokenKind::kPunct && t_[k].branch == stream_ &&
           t_[k].end - t_[k].begin == 1 && s_[t_[k].begin] == c;
  }
  Keyword Kw(size_t k) const {
    return t_[k].branch == stream_ ? t_[k].keyword : Keyword::kNone;
  }
  // The partner of the opening bracket at k if it lies before `end`, else
  // kNoMatch.
  uint32_t Partner(size_t k, uint32_t end) const {
    uint32_t m = t_[k].match;
    return (m != kNoMatch && m > k && m < end) ? m : kNoMatch;
  }

  // The units of `span`.
  std::u16string_view Spelling(Span span) const {
    return s_.substr(span.begin, span.end - span.begin);
  }
  // The `:` that ends a case label starting at k, or kNoMatch.
  uint32_t LabelColon(size_t k, uint32_t end) const;
  // Whether tokens [a, b) are `NAME(args)`.
  bool IsMacroCall(size_t a, size_t b) const;
  // Whether token k is a name of capitals, digits and `_` (two units or
  // more, at least one letter), as macros are written.
  bool IsUpperName(size_t k) const;
  // Whether token k is a string literal that its line end cut short (the
  // body keeps the LF after such a literal, and the tokenizer ends it
  // there): the statement it stands in ends with its line.
  bool CutByLineEnd(size_t k) const;
  // For a `(` at k that never closes: the `{` that must have followed the
  // missing `)`, so that the block still gets its structure; kNoMatch when
  // a `}` or a statement keyword comes first.
  uint32_t UnclosedParenEnd(uint32_t k, uint32_t end) const;

 protected:
  std::u16string_view s_;
  const std::vector<Token>& t_;
  uint16_t stream_ = kMainBranch;  // the stream read (see Token::branch)
};

}  // namespace qvb

#endif  // QVB_ENGINE_TOKEN_VIEW_H_
