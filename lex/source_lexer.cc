#include "lex/source_lexer.h"

#include <array>
#include <string>

#include "lex/literals.h"
#include "lex/unit_classes.h"

namespace qvb {
namespace {

constexpr size_t kNone = std::string_view::npos;

// The bytes of a preprocessing number (`0x1F`, `1.5e3`, `10'000`), less
// the apostrophe and the sign after an exponent.
bool IsNumberByte(char c) {
  return IsDigitUnit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         c == '_' || c == '.';
}

// The bytes a run of code may stop at; each is looked at more closely.
constexpr std::array<bool, 256> MakeStops() {
  std::array<bool, 256> stops{};
  for (unsigned char c : std::string_view("\"'/#{}\r\n\\<%")) {
    stops[c] = true;
  }
  return stops;
}
constexpr std::array<bool, 256> kStops = MakeStops();

bool IsQuote(char c) { return c == '"' || c == '\''; }

}  // namespace

int CountLineEnds(std::string_view text) {
  int count = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 == n || text[i + 1] != '\n'))) {
      ++count;
    }
  }
  return count;
}

SourceLexer::SourceLexer(std::string_view text, size_t position,
                         bool line_has_code)
    : text_(text), pos_(position), line_has_code_(line_has_code) {}

SourceToken SourceLexer::Emit(SourceTokenKind kind, size_t end) {
  SourceToken token{kind, pos_, end};
  pos_ = end;
  return token;
}

namespace {

// The end of a `//` comment that starts at `at`: the first line end that no
// backslash escapes, or the end of the text.
size_t LineCommentEnd(std::string_view text, size_t at) {
  size_t e = at + 2;
  while (e < text.size()) {
    const char c = text[e];
    if (c != '\n' && c != '\r') {
      ++e;
    } else if (text[e - 1] == '\\') {
      e += LineEndLength(text, e);
    } else {
      return e;
    }
  }
  return text.size();
}

size_t BlockCommentEnd(std::string_view text, size_t at) {
  const size_t close = text.find("*/", at + 2);
  return close == kNone ? text.size() : close + 2;
}

// The end of the literal whose opening quote stands at `quote`.
size_t LiteralEnd(std::string_view text, size_t quote) {
  return QuotedLiteralEnd(text, quote).end;
}

}  // namespace

SourceToken SourceLexer::Literal(size_t begin, size_t quote) {
  SourceTokenKind kind =
      text_[quote] == '"' ? SourceTokenKind::kString : SourceTokenKind::kChar;
  size_t end = kNone;
  if (quote > begin && text_[quote - 1] == 'R') {
    end = RawStringEnd(text_, quote);
    if (end != kNone) kind = SourceTokenKind::kRawString;
  }
  if (end == kNone) end = LiteralEnd(text_, quote);
  line_ += CountLineEnds(text_.substr(begin, end - begin));
  line_has_code_ = true;
  return Emit(kind, end);
}

// An apostrophe between the digits of a number and a digit or letter
// separates them; any other apostrophe opens a character literal, as in
// `0'|'`.
bool SourceLexer::IsDigitSeparator(size_t quote) const {
  if (quote + 1 >= text_.size() || !IsWordUnit(text_[quote + 1])) return false;
  size_t s = quote;
  while (s > 0 && IsNumberByte(text_[s - 1])) --s;
  if (s > 0 && text_[s - 1] == '\'' && s - 1 == last_separator_) return true;
  if (s == quote) return false;
  return IsDigitUnit(text_[s]) ||
         (text_[s] == '.' && s + 1 < quote && IsDigitUnit(text_[s + 1]));
}

bool SourceLexer::DirectiveMayStart(size_t hash) const {
  if (line_has_code_) return false;
  for (size_t i = pos_; i < hash; ++i) {
    if (!IsLineBlank(text_[i])) return false;
  }
  return true;
}

SourceToken SourceLexer::CodeRun() {
  const size_t n = text_.size();
  size_t p = pos_;
  while (p < n) {
    const char c = text_[p];
    if (!kStops[static_cast<unsigned char>(c)]) {
      ++p;
      continue;
    }
    if (c == '/') {
      if (p + 1 < n && (text_[p + 1] == '/' || text_[p + 1] == '*')) break;
    } else if (c == '\\') {
      if (LineEndLength(text_, p + 1) > 0) break;
    } else if (c == '#') {
      if (DirectiveMayStart(p)) break;
    } else if (c == '<' || c == '%') {
      if (DigraphAt(p) != 0) break;
    } else if (c == '\'') {
      if (!IsDigitSeparator(p)) break;
      last_separator_ = p;
    } else {
      break;
    }
    ++p;
  }
  size_t end = p;
  if (p < n && IsQuote(text_[p])) {
    // A prefix right before the quote belongs to the literal.
    size_t word = p;
    while (word > 0 && IsWordUnit(text_[word - 1])) --word;
    if (word >= pos_ && PrefixOf(text_.substr(word, p - word), text_[p]) !=
                            LiteralPrefix::kNone) {
      end = word;
    }
  }
  if (!line_has_code_) {
    for (size_t i = pos_; i < end; ++i) {
      if (!IsLineBlank(text_[i])) {
        line_has_code_ = true;
        break;
      }
    }
  }
  return Emit(SourceTokenKind::kCode, end);
}

// A directive from its `#` (or `%:`) at `p` to the line end that ends it.
// A literal's prefix in a directive is read by the same rule as in code,
// so that a raw string there (R"(/*)") hides what looks like a comment
// from both readings of the directive. Returns the end of the literal
// whose prefix starts at `p`, or p + 1 when no literal starts there.
size_t SourceLexer::PrefixedLiteralEnd(size_t p) const {
  const size_t q = QuoteAfterPrefix(p);
  if (q == kNone) return p + 1;
  const bool raw =
      PrefixOf(text_.substr(p, q - p), text_[q]) == LiteralPrefix::kRaw;
  const size_t raw_end = raw ? RawStringEnd(text_, q) : kNone;
  return raw_end != kNone ? raw_end : LiteralEnd(text_, q);
}

size_t SourceLexer::QuoteAfterPrefix(size_t p) const {
  size_t q = p;
  while (q < text_.size() && IsWordUnit(text_[q])) ++q;
  if (q >= text_.size() || !IsQuote(text_[q])) return kNone;
  return PrefixOf(text_.substr(p, q - p), text_[q]) == LiteralPrefix::kNone
             ? kNone
             : q;
}

SourceToken SourceLexer::Directive(size_t p) {
  const size_t n = text_.size();
  size_t e = p + (text_[p] == '#' ? 1 : 2);
  while (e < n) {
    const char d = text_[e];
    if (d == '\n' || d == '\r') break;
    if (d == '\\' && LineEndLength(text_, e + 1) > 0) {
      e += 1 + LineEndLength(text_, e + 1);
    } else if (d == '/' && e + 1 < n && text_[e + 1] == '*') {
      e = BlockCommentEnd(text_, e);
    } else if (d == '/' && e + 1 < n && text_[e + 1] == '/') {
      e = LineCommentEnd(text_, e);
      break;
    } else if (d == '\'' && IsDigitSeparator(e)) {
      // The same rule as in code, so that re-reading the directive's
      // text as code finds the same literals and comments.
      last_separator_ = e++;
    } else if (d == '"' || d == '\'') {
      e = LiteralEnd(text_, e);
    } else if ((d == 'L' || d == 'u' || d == 'U' || d == 'R') &&
               !IsWordUnit(text_[e - 1])) {
      e = PrefixedLiteralEnd(e);
    } else {
      ++e;
    }
  }
  line_ += CountLineEnds(text_.substr(p, e - p));
  line_has_code_ = true;
  return Emit(SourceTokenKind::kDirective, e);
}

// The brace or `#` that a digraph at `p` spells, 0 when none stands there:
// a `%:` counts only where a directive may start.
char SourceLexer::DigraphAt(size_t p) const {
  if (p + 1 >= text_.size()) return 0;
  const char c = text_[p];
  const char d = text_[p + 1];
  if (c == '<' && d == '%') return '{';
  if (c == '%' && d == '>') return '}';
  if (c == '%' && d == ':' && DirectiveMayStart(p)) return '#';
  return 0;
}

SourceToken SourceLexer::Next() {
  const size_t n = text_.size();
  const size_t p = pos_;
  if (p >= n) return SourceToken{SourceTokenKind::kEnd, n, n};
  const char c = text_[p];
  switch (c) {
    case '\n':
    case '\r':
      ++line_;
      line_has_code_ = false;
      return Emit(SourceTokenKind::kLineEnd, p + LineEndLength(text_, p));
    case '{':
      line_has_code_ = true;
      return Emit(SourceTokenKind::kOpenBrace, p + 1);
    case '}':
      line_has_code_ = true;
      return Emit(SourceTokenKind::kCloseBrace, p + 1);
    case '<':
    case '%':
      // `<%` and `%>` are braces, `%:` a `#`, spelt otherwise.
      switch (DigraphAt(p)) {
        case '{':
          line_has_code_ = true;
          return Emit(SourceTokenKind::kOpenBrace, p + 2);
        case '}':
          line_has_code_ = true;
          return Emit(SourceTokenKind::kCloseBrace, p + 2);
        case '#':
          return Directive(p);
        default:
          break;
      }
      break;
    case '"':
      return Literal(p, p);
    case '\'':
      if (!IsDigitSeparator(p)) return Literal(p, p);
      break;
    case '/':
      if (p + 1 < n && text_[p + 1] == '/') {
        const size_t end = LineCommentEnd(text_, p);
        line_ += CountLineEnds(text_.substr(p, end - p));
        return Emit(SourceTokenKind::kLineComment, end);
      }
      if (p + 1 < n && text_[p + 1] == '*') {
        const size_t end = BlockCommentEnd(text_, p);
        line_ += CountLineEnds(text_.substr(p, end - p));
        return Emit(SourceTokenKind::kBlockComment, end);
      }
      break;
    case '\\':
      if (size_t len = LineEndLength(text_, p + 1)) {
        ++line_;
        return Emit(SourceTokenKind::kSplice, p + 1 + len);
      }
      break;
    case '#':
      if (DirectiveMayStart(p)) return Directive(p);
      break;
    case 'L':
    case 'u':
    case 'U':
    case 'R':
      if (p > 0 && IsWordUnit(text_[p - 1])) break;
      if (const size_t q = QuoteAfterPrefix(p); q != kNone) {
        return Literal(p, q);
      }
      break;
    default:
      break;
  }
  return CodeRun();
}

}  // namespace qvb
