#include "lex/source_lexer.h"

#include <array>
#include <string>
#include <type_traits>

#include "lex/literals.h"
#include "lex/unit_classes.h"

namespace qvb {
namespace {

constexpr size_t kNone = std::string_view::npos;

// The units of a preprocessing number (`0x1F`, `1.5e3`, `10'000`), less
// the apostrophe and the sign after an exponent.
template <typename Unit>
bool IsNumberUnit(Unit c) {
  return IsDigitUnit(c) || (c >= Unit('a') && c <= Unit('z')) ||
         (c >= Unit('A') && c <= Unit('Z')) || c == Unit('_') || c == Unit('.');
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

template <typename Unit>
bool IsStop(Unit c) {
  const auto u = static_cast<std::make_unsigned_t<Unit>>(c);
  return u < kStops.size() && kStops[u];
}

template <typename Unit>
bool IsQuote(Unit c) {
  return c == Unit('"') || c == Unit('\'');
}

template <typename Unit>
int LineEndsIn(std::basic_string_view<Unit> text) {
  int count = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const Unit c = text[i];
    if (c == Unit('\n') ||
        (c == Unit('\r') && (i + 1 == n || text[i + 1] != Unit('\n')))) {
      ++count;
    }
  }
  return count;
}

}  // namespace

int CountLineEnds(std::string_view text) { return LineEndsIn(text); }

template <typename Unit>
BasicSourceLexer<Unit>::BasicSourceLexer(View text, size_t position,
                                         bool line_has_code, SourceForm form)
    : text_(text),
      pos_(position),
      line_has_code_(line_has_code),
      source_text_(form == SourceForm::kSourceText) {}

template <typename Unit>
SourceToken BasicSourceLexer<Unit>::Emit(SourceTokenKind kind, size_t end) {
  SourceToken token{kind, pos_, end};
  pos_ = end;
  return token;
}

namespace {

// The end of a `//` comment that starts at `at`: the first line end that no
// backslash escapes, or the end of the text.
template <typename Unit>
size_t LineCommentEnd(std::basic_string_view<Unit> text, size_t at) {
  size_t e = at + 2;
  while (e < text.size()) {
    const Unit c = text[e];
    if (!IsLineEndUnit(c)) {
      ++e;
    } else if (text[e - 1] == Unit('\\')) {
      e += LineEndLength(text, e);
    } else {
      return e;
    }
  }
  return text.size();
}

template <typename Unit>
size_t BlockCommentEnd(std::basic_string_view<Unit> text, size_t at) {
  const Unit close[] = {Unit('*'), Unit('/')};
  const size_t found =
      text.find(std::basic_string_view<Unit>(close, 2), at + 2);
  return found == kNone ? text.size() : found + 2;
}

// The end of the literal whose opening quote stands at `quote`.
template <typename Unit>
size_t LiteralEnd(std::basic_string_view<Unit> text, size_t quote) {
  return QuotedLiteralEnd(text, quote).end;
}

}  // namespace

template <typename Unit>
SourceToken BasicSourceLexer<Unit>::Literal(size_t begin, size_t quote) {
  SourceTokenKind kind = text_[quote] == Unit('"') ? SourceTokenKind::kString
                                                   : SourceTokenKind::kChar;
  size_t end = kNone;
  if (quote > begin && text_[quote - 1] == Unit('R')) {
    end = RawStringEnd(text_, quote);
    if (end != kNone) kind = SourceTokenKind::kRawString;
  }
  if (end == kNone) end = LiteralEnd(text_, quote);
  line_ += LineEndsIn(text_.substr(begin, end - begin));
  line_has_code_ = true;
  return Emit(kind, end);
}

// An apostrophe between the digits of a number and a digit or letter
// separates them; any other apostrophe opens a character literal, as in
// `0'|'`.
template <typename Unit>
bool BasicSourceLexer<Unit>::IsDigitSeparator(size_t quote) const {
  if (quote + 1 >= text_.size() || !IsWordUnit(text_[quote + 1])) return false;
  size_t s = quote;
  while (s > 0 && IsNumberUnit(text_[s - 1])) --s;
  if (s > 0 && text_[s - 1] == Unit('\'') && s - 1 == last_separator_) {
    return true;
  }
  if (s == quote) return false;
  return IsDigitUnit(text_[s]) ||
         (text_[s] == Unit('.') && s + 1 < quote && IsDigitUnit(text_[s + 1]));
}

template <typename Unit>
bool BasicSourceLexer<Unit>::DirectiveMayStart(size_t hash) const {
  if (!source_text_) return true;
  if (line_has_code_) return false;
  for (size_t i = pos_; i < hash; ++i) {
    if (!IsLineBlank(text_[i])) return false;
  }
  return true;
}

template <typename Unit>
bool BasicSourceLexer<Unit>::CommentAt(size_t p) const {
  return source_text_ && p + 1 < text_.size() && text_[p] == Unit('/') &&
         (text_[p + 1] == Unit('/') || text_[p + 1] == Unit('*'));
}

template <typename Unit>
SourceToken BasicSourceLexer<Unit>::CodeRun() {
  const size_t n = text_.size();
  size_t p = pos_;
  while (p < n) {
    const Unit c = text_[p];
    if (!IsStop(c)) {
      ++p;
      continue;
    }
    if (c == Unit('/')) {
      if (CommentAt(p)) break;
    } else if (c == Unit('\\')) {
      if (LineEndLength(text_, p + 1) > 0) break;
    } else if (c == Unit('#')) {
      if (DirectiveMayStart(p)) break;
    } else if (c == Unit('<') || c == Unit('%')) {
      if (DigraphAt(p) != 0) break;
    } else if (c == Unit('\'')) {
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
template <typename Unit>
size_t BasicSourceLexer<Unit>::PrefixedLiteralEnd(size_t p) const {
  const size_t q = QuoteAfterPrefix(p);
  if (q == kNone) return p + 1;
  const bool raw =
      PrefixOf(text_.substr(p, q - p), text_[q]) == LiteralPrefix::kRaw;
  const size_t raw_end = raw ? RawStringEnd(text_, q) : kNone;
  return raw_end != kNone ? raw_end : LiteralEnd(text_, q);
}

template <typename Unit>
size_t BasicSourceLexer<Unit>::QuoteAfterPrefix(size_t p) const {
  size_t q = p;
  while (q < text_.size() && IsWordUnit(text_[q])) ++q;
  if (q >= text_.size() || !IsQuote(text_[q])) return kNone;
  return PrefixOf(text_.substr(p, q - p), text_[q]) == LiteralPrefix::kNone
             ? kNone
             : q;
}

// A word in a number (`1'U'M`, `1.U'M`) followed by an apostrophe is no
// literal's prefix: code reads that apostrophe as a digit separator.
template <typename Unit>
bool BasicSourceLexer<Unit>::PrefixesSeparator(size_t p) const {
  const size_t q = QuoteAfterPrefix(p);
  return q != kNone && text_[q] == Unit('\'') && IsDigitSeparator(q);
}

template <typename Unit>
SourceToken BasicSourceLexer<Unit>::Directive(size_t p) {
  const size_t n = text_.size();
  size_t e = p + (text_[p] == Unit('#') ? 1 : 2);
  while (e < n) {
    const Unit d = text_[e];
    if (IsLineEndUnit(d)) break;
    if (d == Unit('\\') && LineEndLength(text_, e + 1) > 0) {
      e += 1 + LineEndLength(text_, e + 1);
    } else if (CommentAt(e) && text_[e + 1] == Unit('*')) {
      e = BlockCommentEnd(text_, e);
    } else if (CommentAt(e)) {
      e = LineCommentEnd(text_, e);
      break;
    } else if (d == Unit('\'') && IsDigitSeparator(e)) {
      // The same rule as in code, so that re-reading the directive's
      // text as code finds the same literals and comments.
      last_separator_ = e++;
    } else if (IsQuote(d)) {
      e = LiteralEnd(text_, e);
    } else if ((d == Unit('L') || d == Unit('u') || d == Unit('U') ||
                d == Unit('R')) &&
               !IsWordUnit(text_[e - 1]) && !PrefixesSeparator(e)) {
      e = PrefixedLiteralEnd(e);
    } else {
      ++e;
    }
  }
  line_ += LineEndsIn(text_.substr(p, e - p));
  line_has_code_ = true;
  return Emit(SourceTokenKind::kDirective, e);
}

// The brace or `#` that a digraph at `p` spells, 0 when none stands there:
// a `%:` counts only where a directive may start.
template <typename Unit>
char BasicSourceLexer<Unit>::DigraphAt(size_t p) const {
  if (!source_text_ || p + 1 >= text_.size()) return 0;
  const Unit c = text_[p];
  const Unit d = text_[p + 1];
  if (c == Unit('<') && d == Unit('%')) return '{';
  if (c == Unit('%') && d == Unit('>')) return '}';
  if (c == Unit('%') && d == Unit(':') && DirectiveMayStart(p)) return '#';
  return 0;
}

template <typename Unit>
SourceToken BasicSourceLexer<Unit>::Next() {
  const size_t n = text_.size();
  const size_t p = pos_;
  if (p >= n) return SourceToken{SourceTokenKind::kEnd, n, n};
  // Units past Latin-1 are word units and stop nothing; the switch reads
  // the rest as what they are.
  const Unit unit = text_[p];
  const char c =
      static_cast<std::make_unsigned_t<Unit>>(unit) < 0x80 ? char(unit) : 'a';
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
      if (!CommentAt(p)) break;
      if (text_[p + 1] == Unit('/')) {
        const size_t end = LineCommentEnd(text_, p);
        line_ += LineEndsIn(text_.substr(p, end - p));
        return Emit(SourceTokenKind::kLineComment, end);
      } else {
        const size_t end = BlockCommentEnd(text_, p);
        line_ += LineEndsIn(text_.substr(p, end - p));
        return Emit(SourceTokenKind::kBlockComment, end);
      }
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

template class BasicSourceLexer<char>;
template class BasicSourceLexer<char16_t>;

}  // namespace qvb
