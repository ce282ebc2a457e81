#include "engine/tokenizer.h"

#include <algorithm>
#include <string_view>

#include "engine/conditional_streams.h"
#include "lex/literals.h"
#include "lex/unit_classes.h"

namespace qvb {
namespace {

// Units >= 128 are word units: GB2312 and UTF-8 text stays opaque.
bool IsIdentStart(char16_t c) { return IsWordUnit(c) && !IsDigitUnit(c); }

class Lexer {
 public:
  explicit Lexer(std::u16string_view s) : s_(s) {}

  std::vector<Token> Run() {
    tokens_.reserve(s_.size() / 4 + 8);
    size_t i = 0;
    const size_t n = s_.size();
    while (i < n) {
      char16_t c = s_[i];
      if (IsBlank(c)) {
        ++i;
        continue;
      }
      size_t start = i;
      TokenKind kind;
      if (c == u'#') {
        i = LineEnd(i);
        kind = TokenKind::kDirective;
        directives_.push_back(static_cast<uint32_t>(tokens_.size()));
      } else if (IsIdentStart(c)) {
        while (i < n && IsWordUnit(s_[i])) ++i;
        size_t lit = Literal(start, i);
        if (lit != 0) {
          kind = s_[i] == u'\'' ? TokenKind::kCharacter : TokenKind::kString;
          i = lit;
        } else {
          kind = TokenKind::kIdentifier;
        }
      } else if (IsDigitUnit(c) ||
                 (c == u'.' && i + 1 < n && IsDigitUnit(s_[i + 1]))) {
        i = NumberEnd(i);
        kind = TokenKind::kNumber;
      } else if (c == u'"') {
        i = QuotedEnd(i);
        kind = TokenKind::kString;
      } else if (c == u'\'') {
        // An apostrophe without a near partner is a stray unit, not the
        // start of a literal that would swallow the rest of the body.
        const size_t e = CharacterEnd(i);
        if (e == 0) {
          i = i + 1;
          kind = TokenKind::kPunct;
        } else {
          i = e;
          kind = TokenKind::kCharacter;
        }
      } else if (c == u':' && i + 1 < n && s_[i + 1] == u':') {
        i += 2;
        kind = TokenKind::kPunct;
      } else {
        i += 1;
        kind = TokenKind::kPunct;
      }
      Token t;
      t.begin = static_cast<uint32_t>(start);
      t.end = static_cast<uint32_t>(i);
      t.kind = kind;
      t.keyword = kind == TokenKind::kIdentifier
                      ? KeywordOf(s_.substr(start, i - start))
                      : Keyword::kNone;
      t.match = kNoMatch;
      t.branch = kMainBranch;
      tokens_.push_back(t);
    }
    AssignStreams(s_, tokens_, directives_);
    return std::move(tokens_);
  }

 private:
  size_t LineEnd(size_t i) const {
    while (i < s_.size() && s_[i] != u'\n') ++i;
    return i;
  }

  // If the identifier [start, i) is a literal prefix and a quote follows,
  // returns the end of the literal; else 0.
  size_t Literal(size_t start, size_t i) const {
    if (i >= s_.size()) return 0;
    const char16_t q = s_[i];
    if (q != u'"' && q != u'\'') return 0;
    switch (PrefixOf(s_.substr(start, i - start), q)) {
      case LiteralPrefix::kPlain:
        return q == u'\'' ? CharacterEnd(i) : QuotedEnd(i);
      case LiteralPrefix::kRaw:
        return RawEnd(i);
      case LiteralPrefix::kNone:
        break;
    }
    return 0;
  }

  // The longest character literal taken as one: `'\U0001F600'` and
  // multi-character constants fit; an apostrophe with no partner that near
  // is a stray unit.
  static constexpr size_t kMaxCharacter = 40;

  // [i] is an apostrophe; returns one past its partner when one closes a
  // character literal within kMaxCharacter units (not past a line end),
  // else 0. The search is bounded, so a body of stray apostrophes takes
  // linear time, not a scan to its end for each of them.
  size_t CharacterEnd(size_t i) const {
    const LiteralSpan span = QuotedLiteralEnd(
        s_.substr(0, std::min(s_.size(), i + kMaxCharacter)), i);
    return span.closed ? span.end : 0;
  }

  // [i] is the opening quote; returns one past the closing quote, or the
  // position of the line end or the end that cuts an unterminated literal
  // short.
  size_t QuotedEnd(size_t i) const { return QuotedLiteralEnd(s_, i).end; }

  // [i] is the quote of R"delim( ... )delim"; without a delimiter and `(`
  // the literal is an ordinary string.
  size_t RawEnd(size_t i) const {
    const size_t end = RawStringEnd(s_, i);
    return end == std::u16string_view::npos ? QuotedEnd(i) : end;
  }

  size_t NumberEnd(size_t i) const {
    const size_t n = s_.size();
    ++i;
    while (i < n) {
      char16_t c = s_[i];
      if (IsWordUnit(c) || c == u'.') {
        ++i;
      } else if (c == u'\'' && i + 1 < n && IsWordUnit(s_[i + 1])) {
        i += 2;  // digit separator
      } else if ((c == u'+' || c == u'-') &&
                 (s_[i - 1] == u'e' || s_[i - 1] == u'E' || s_[i - 1] == u'p' ||
                  s_[i - 1] == u'P')) {
        ++i;
      } else {
        break;
      }
    }
    return i;
  }

  std::u16string_view s_;
  std::vector<Token> tokens_;
  std::vector<uint32_t> directives_;  // indexes of the directive tokens
};

}  // namespace

std::vector<Token> Tokenize(std::u16string_view body) {
  return Lexer(body).Run();
}

}  // namespace qvb
