// The lexical structure of C and C++ source text as the scanner, the body
// collector and the engine read it: literals, comments, preprocessor
// directives, braces and line ends, with everything else handed out as runs of
// code.
//
// The rules are C's own where they decide what is code:
// - A string or character literal ends at its closing quote; a backslash
//   escapes the byte after it, so only an odd run of backslashes escapes a
//   quote. No literal but a raw string runs past the end of its line unless
//   the line ends in a backslash: a stray quote or apostrophe costs at most
//   the rest of its line.
// - An apostrophe inside a number (`1'000`) separates digits.
// - `//` comments run to the end of the line (a backslash right before the
//   line end continues them), `/* */` comments to their first `*/`.
// - A `#` starts a directive when only blanks and comments stand before it
//   on its line; the directive runs to the first line end that is neither
//   escaped by a backslash nor inside a comment.
// - A line ends at LF, at CR LF, or at a CR alone.
// - The digraphs `<%` and `%>` are braces, and `%:` starts a directive as a
//   `#` does; their tokens keep the text as written.
#ifndef QVB_LEX_SOURCE_LEXER_H_
#define QVB_LEX_SOURCE_LEXER_H_

#include <cstddef>
#include <string_view>

namespace qvb {

enum class SourceTokenKind {
  kEnd,           // no text is left
  kCode,          // words, numbers, punctuators and blanks, none of the below
  kOpenBrace,     // { or <%
  kCloseBrace,    // } or %>
  kLineEnd,       // LF, CR LF or a lone CR
  kSplice,        // a backslash and the line end right after it
  kString,        // "..." with its prefix (L, u, U, u8), if any
  kChar,          // '...' with its prefix, if any
  kRawString,     // R"delimiter(...)delimiter" with its prefix
  kLineComment,   // from `//` up to, not including, the line end
  kBlockComment,  // from `/*` through `*/`, or to the end of the text
  kDirective,     // from `#` (or `%:`) up to, not including, the line end
                  // that ends it
};

// Which text the lexer reads.
enum class SourceForm {
  // Source as written: comments, digraphs, and directives that start
  // their lines.
  kSourceText,
  // A function body as the body collector hands it to the engine: its
  // comments are gone and its line ends are blanks, but for an LF after
  // every directive and after a literal cut short at its line end. So a
  // `#` outside a literal starts a directive wherever it stands, and `//`,
  // `/*` (which may now meet where a comment stood between a `/` and a
  // `*`) are code. Digraphs are code too: the engine spells them as
  // brackets itself, keeping the text as written.
  kNormalisedBody,
};

// The units [begin, end) of the text.
struct SourceToken {
  SourceTokenKind kind;
  size_t begin;
  size_t end;
};

// `Unit` is char (source bytes) or char16_t (a body widened for the
// engine); units from 0x80 up are word units either way.
template <typename Unit>
class BasicSourceLexer {
 public:
  using View = std::basic_string_view<Unit>;

  // Reads `text` from `position`; `text` must outlive the lexer.
  // `line_has_code` tells whether code stands before `position` on its
  // line, so that a `#` there starts no directive.
  explicit BasicSourceLexer(View text, size_t position = 0,
                            bool line_has_code = false,
                            SourceForm form = SourceForm::kSourceText);

  // The token at the read position, which then moves past it. Every unit
  // of the text belongs to exactly one token; at the end, kEnd forever.
  SourceToken Next();

  View text() const { return text_; }
  size_t position() const { return pos_; }
  // The number of the line the read position stands on, from 1.
  int line() const { return line_; }

 private:
  SourceToken Emit(SourceTokenKind kind, size_t end);
  SourceToken CodeRun();
  SourceToken Directive(size_t p);
  size_t PrefixedLiteralEnd(size_t p) const;
  // The quote after the word at `p` when that word prefixes a literal
  // there (L"", u8'', R"()"), else npos.
  size_t QuoteAfterPrefix(size_t p) const;
  bool PrefixesSeparator(size_t p) const;
  char DigraphAt(size_t p) const;
  SourceToken Literal(size_t begin, size_t quote);
  bool IsDigitSeparator(size_t quote) const;
  bool DirectiveMayStart(size_t hash) const;
  bool CommentAt(size_t p) const;

  View text_;
  size_t pos_;
  int line_ = 1;
  bool line_has_code_;
  bool source_text_;  // SourceForm::kSourceText
  // The last apostrophe taken as a digit separator, so that a number with
  // several of them is recognised without reading it again.
  size_t last_separator_ = View::npos;
};

using SourceLexer = BasicSourceLexer<char>;

// The number of line ends (LF, CR LF, lone CR) in `text`.
int CountLineEnds(std::string_view text);

}  // namespace qvb

#endif  // QVB_LEX_SOURCE_LEXER_H_
