/*
 * Reads the source between function bodies, copying its text to the writer and turning its code
 * into head tokens for DeclarationHead, until a brace opens a function body. TokenLength cuts code
 * runs into tokens; Feed folds each parenthesised or bracketed group into one token; OpenBrace and
 * CloseBrace keep a stack of namespace and class scopes and skip other braced blocks. Directive
 * saves the scanning context at each #if and restores it at #else and #endif, and ResumeAfterBody
 * applies the conditionals a body left open or closed.
 */
#include "pipeline/source_scanner.h"

#include <algorithm>
#include <array>
#include <utility>

#include "lex/unit_classes.h"

namespace qvb {
namespace {

// The punctuators of more than one byte that a declaration head tells
// apart; every other punctuator is taken byte by byte.
constexpr std::string_view kLongPuncts[] = {
    "...", "::", "->", "==", "!=", "<=", ">=", "&&", "||"};

// The length of the token that starts `code` at `i` (not a blank).
size_t TokenLength(std::string_view code, size_t i) {
  const size_t n = code.size();
  const char c = code[i];
  size_t j = i + 1;
  // A number starts with a digit or with a '.' before a digit, as in ".5".
  if (IsDigitUnit(c) || (c == '.' && j < n && IsDigitUnit(code[j]))) {
    while (j < n) {
      const char d = code[j];
      const char e = code[j - 1];
      // '+' or '-' stays in a number only after an exponent letter: "1e+5" and "0x1p-3" are one
      // token each, while "1+5" ends at '+'.
      const bool sign = (d == '+' || d == '-') &&
                        (e == 'e' || e == 'E' || e == 'p' || e == 'P');
      // Dots and digit separators stay in, so "1'000.5f" is one token.
      if (!IsWordUnit(d) && d != '.' && d != '\'' && !sign) break;
      ++j;
    }
    return j - i;
  }
  if (IsWordUnit(c)) {
    while (j < n && IsWordUnit(code[j])) ++j;
    return j - i;
  }
  // The bracket digraphs; `<::` is `<` and `::` unless a `:` or `>`
  // follows, as in C++.
  if (c == '<' && j < n && code[j] == ':' &&
      !(j + 1 < n && code[j + 1] == ':' &&
        !(j + 2 < n && (code[j + 2] == ':' || code[j + 2] == '>')))) {
    // "<:" is a digraph: "<:::" and "<::>" begin with it, while "<::a" is '<' followed by "::".
    return 2;
  }
  if (c == ':' && j < n && code[j] == '>') return 2;
  // Only these bytes can begin a long punctuator; anything not in the list falls back to one byte,
  // so "<<" is two tokens and "<=>" is "<=" then ">".
  switch (c) {
    case '.':
    case ':':
    case '-':
    case '=':
    case '!':
    case '<':
    case '>':
    case '&':
    case '|':
      for (std::string_view punct : kLongPuncts) {
        if (code.substr(i, punct.size()) == punct) return punct.size();
      }
      break;
    default:
      break;
  }
  return 1;
}

}  // namespace

// offset is where run starts in the whole text, so each token's begin and end are positions in the
// source.
void SourceScanner::FeedCode(std::string_view run, int line, size_t offset) {
  if (ctx_.skip_depth > 0) return;  // only braces count in such a group
  size_t i = 0;
  while (i < run.size()) {
    if (IsLineBlank(run[i])) {
      ++i;
      continue;
    }
    const size_t len = TokenLength(run, i);
    HeadToken token;
    // len > 1 ensures run[i + 1] exists for the ".5" case.
    token.kind = IsWordUnit(run[i]) ||
                         (len > 1 && run[i] == '.' && IsDigitUnit(run[i + 1]))
                     ? HeadToken::kWord
                     : HeadToken::kPunct;
    token.text = run.substr(i, len);
    // The digraphs become the brackets they spell, so Feed opens and closes groups on them.
    if (token.text == "<:") token.text = "[";
    if (token.text == ":>") token.text = "]";
    token.line = line;
    token.begin = offset + i;
    token.end = offset + i + len;
    Feed(token);
    i += len;
  }
}

// Turns the open group into a single token spanning from its opening bracket to `end`, and clears
// the group before adding it to the head.
void SourceScanner::CloseGroup(size_t end) {
  Group& g = ctx_.group;
  HeadToken token;
  token.kind = g.kind;
  // A trailing comma leaves expect_name set, so "(a,)" is not names-only; any token other than an
  // expected name or a comma after a name clears names_only.
  token.names_only = g.names_only && !g.expect_name && !g.empty;
  token.empty = g.empty;
  // Only a parenthesised group with '*' or '&' at its top level and no inner parentheses counts,
  // as in "(*fp)".
  token.pointer_declarator =
      g.kind == HeadToken::kParens && g.pointer && !g.nested;
  token.line = g.line;
  token.begin = g.begin;
  token.end = end;
  g = Group();
  ctx_.head.Add(token);
}

void SourceScanner::Feed(const HeadToken& token) {
  if (ctx_.skip_depth > 0) return;
  Group& g = ctx_.group;
  const bool punct = token.kind == HeadToken::kPunct;
  // Inside a group, tokens only update its flags; none reach the head.
  if (g.depth > 0) {
    if (punct && g.depth == 1 && (token.text == "*" || token.text == "&")) {
      g.pointer = true;
    }
    if (punct && (token.text == "(" || token.text == "[")) {
      if (token.text == "(") g.nested = true;
      ++g.depth;
    } else if (punct && (token.text == ")" || token.text == "]")) {
      // The group ends with the byte after its closing bracket.
      if (--g.depth == 0) return CloseGroup(token.end);
    } else if (punct && token.text == ";" && g.braces == 0) {
      // A group cannot hold a `;` outside braces: it never closed.
      CloseGroup(token.begin);
      // After the unclosed group is added, the `;` still ends the declaration.
      ctx_.head.EndDeclaration();
      return;
    } else if (g.depth == 1 && g.braces == 0 &&
               token.kind == HeadToken::kWord && g.expect_name) {
      g.expect_name = false;
      g.empty = false;
      return;
    } else if (g.depth == 1 && g.braces == 0 && punct && token.text == "," &&
               !g.expect_name) {
      g.expect_name = true;
      return;
    }
    g.names_only = false;
    g.empty = false;
    return;
  }
  if (punct && (token.text == "(" || token.text == "[")) {
    g.depth = 1;
    g.kind = token.text == "(" ? HeadToken::kParens : HeadToken::kBrackets;
    g.line = token.line;
    g.begin = token.begin;
    return;
  }
  // A `;` ends the declaration and is not itself added.
  if (punct && token.text == ";") return ctx_.head.EndDeclaration();
  ctx_.head.Add(token);
}

// Returns true only when the head says the brace opens a function body; every other brace is kept
// track of here.
bool SourceScanner::OpenBrace() {
  if (ctx_.skip_depth > 0) {
    ++ctx_.skip_depth;
    return false;
  }
  if (ctx_.group.depth > 0) {
    // Braces inside a group, such as a lambda's, are counted so that a `;` within them does not
    // end the group.
    ++ctx_.group.braces;
    ctx_.group.names_only = false;
    ctx_.group.empty = false;
    return false;
  }
  switch (ctx_.head.OpenBrace()) {
    case BraceOpens::kFunctionBody:
      return true;
    case BraceOpens::kNamespace:
      // A namespace keeps no outer head, since nothing after its closing brace continues the
      // declaration.
      ctx_.scopes.push_back(Scope{false, DeclarationHead()});
      ctx_.head.Reset();
      return false;
    case BraceOpens::kClassBody:
      // A class keeps a copy of the head, so that "struct S { ... } s;" resumes reading the
      // declaration after the class body.
      ctx_.scopes.push_back(Scope{true, ctx_.head});
      ctx_.head.Reset();
      return false;
    case BraceOpens::kOther:
      // Any other block is skipped until its matching brace.
      ctx_.skip_depth = 1;
      return false;
  }
  return false;
}

void SourceScanner::CloseBrace(int line, size_t offset) {
  HeadToken braces;
  braces.kind = HeadToken::kBraces;
  braces.line = line;
  braces.begin = offset;
  braces.end = offset + 1;
  if (ctx_.skip_depth > 0) {
    // The matching close adds one braces token in place of the whole skipped block.
    if (--ctx_.skip_depth == 0) ctx_.head.Add(braces);
    return;
  }
  if (ctx_.group.depth > 0) {
    if (ctx_.group.braces > 0) {
      --ctx_.group.braces;
      return;
    }
    // The group is closed first, and the brace then closes the enclosing scope.
    CloseGroup(offset);  // the group never closed; the brace is a scope's
  }
  if (ctx_.scopes.empty()) {
    ctx_.head.Reset();  // a stray brace
    return;
  }
  Scope scope = std::move(ctx_.scopes.back());
  ctx_.scopes.pop_back();
  if (scope.is_class) {
    // The outer declaration resumes with a braces token in place of the class body.
    ctx_.head = scope.outer;
    ctx_.head.Add(braces);
  } else {
    ctx_.head.Reset();
  }
}

void SourceScanner::Directive(std::string_view text) {
  const ConditionalDirective directive = ClassifyDirective(text);
  switch (directive.kind) {
    case Conditional::kNone:
      return;
    case Conditional::kIf: {
      // Past kMaxFrames, untracked_ counts the nested #if directives so that their #endif lines
      // are consumed without touching the frames.
      if (frames_.size() == kMaxFrames) {
        ++untracked_;  // read on as if the directives were not there
        return;
      }
      const bool taken = !directive.never_taken;
      frames_.push_back(Frame{ctx_, std::nullopt, taken, taken});
      return;
    }
    case Conditional::kElse: {
      if (untracked_ > 0 || frames_.empty()) return;
      Frame& f = frames_.back();
      // Records where the taken branch ended, so #endif can resume from there.
      if (f.in_taken) f.taken_end = ctx_;
      // Every branch starts from the state at its #if, so declarations in different branches are
      // never merged.
      ctx_ = f.at_if;
      // Only the first branch not known to be never taken is followed: with "#if 0 ... #else", the
      // #else branch is taken; with "#if X ... #else", it is not.
      f.in_taken = !f.taken_seen && !directive.never_taken;
      if (f.in_taken) f.taken_seen = true;
      return;
    }
    case Conditional::kEndif: {
      if (untracked_ > 0) {
        --untracked_;
        return;
      }
      if (frames_.empty()) return;
      Frame& f = frames_.back();
      if (f.in_taken) f.taken_end = ctx_;
      // Resumes from the end of the taken branch, or from the state at #if when no branch was
      // taken.
      ctx_ = f.taken_end ? std::move(*f.taken_end) : std::move(f.at_if);
      frames_.pop_back();
      return;
    }
  }
}

// A body can hold the #else and #endif of conditionals opened before it, and #if directives it
// never closes.
void SourceScanner::ResumeAfterBody(const ConditionalsInBody& conditionals) {
  for (Conditional met : conditionals.outer) {
    if (untracked_ > 0) {
      if (met == Conditional::kEndif) --untracked_;
      continue;
    }
    // Closes beyond the open frames are ignored.
    if (frames_.empty()) break;
    Frame& f = frames_.back();
    if (met == Conditional::kElse) {
      // The branch the body began in ended inside it.
      if (!f.taken_end) f.taken_end = ctx_;
      f.in_taken = false;
      f.taken_seen = true;
    } else if (met == Conditional::kEndif) {
      // Without a recorded end, the current context stays as it is.
      if (f.taken_end) ctx_ = std::move(*f.taken_end);
      frames_.pop_back();
    }
  }
  for (int i = 0; i < conditionals.left_open; ++i) {
    if (frames_.size() == kMaxFrames) {
      ++untracked_;
    } else {
      // Each #if left open counts as taken and starts from the context after the body.
      frames_.push_back(Frame{ctx_, std::nullopt, true, true});
    }
  }
}

// Copies to `out` every byte before the function's header line; the header itself is returned, not
// written. At the end of the text, it writes what is left and returns a result that found nothing.
ScanResult SourceScanner::ScanToFunction(SourceLexer& source, TextWriter& out) {
  const std::string_view text = source.text();
  const size_t start = source.position();
  size_t written = start;     // the bytes before it are in `out`
  size_t line_start = start;  // after the last line end or comment
  for (;;) {
    const int line = source.line();
    const SourceToken t = source.Next();
    const std::string_view bytes = text.substr(t.begin, t.end - t.begin);
    switch (t.kind) {
      case SourceTokenKind::kEnd:
        out.WriteLines(text.substr(written));
        return ScanResult{};
      case SourceTokenKind::kLineEnd:
      case SourceTokenKind::kSplice:
      case SourceTokenKind::kBlockComment:
        // line_start moves past line ends, splices and block comments, so the header text starts
        // after them; a line comment is followed by a line end anyway.
        line_start = t.end;
        break;
      case SourceTokenKind::kLineComment:
        break;
      case SourceTokenKind::kDirective:
        Directive(bytes);
        break;
      case SourceTokenKind::kString:
      case SourceTokenKind::kChar:
      case SourceTokenKind::kRawString: {
        HeadToken literal;
        literal.kind = HeadToken::kLiteral;
        literal.text = bytes;
        literal.line = line;
        literal.begin = t.begin;
        literal.end = t.end;
        Feed(literal);
        break;
      }
      case SourceTokenKind::kCode:
        FeedCode(bytes, line, t.begin);
        break;
      case SourceTokenKind::kCloseBrace:
        CloseBrace(line, t.begin);
        break;
      case SourceTokenKind::kOpenBrace: {
        if (!OpenBrace()) break;
        out.WriteLines(text.substr(written, line_start - written));
        const DeclarationHead& head = ctx_.head;
        ScanResult found;
        found.found = true;
        found.header_text = text.substr(line_start, t.begin - line_start);
        // True when the header starts right after something other than a line end, such as a block
        // comment on the same line.
        found.header_after_comment =
            line_start > start && !IsLineEndUnit(text[line_start - 1]);
        // Falls back to the brace's line when the head has no start line.
        found.header_line = head.start_line() > 0 ? head.start_line() : line;
        found.name =
            text.substr(head.name_begin(), head.name_end() - head.name_begin());
        // The declaration stops before any blanks and line ends that precede the brace: "int
        // f()\n{" gives "int f()".
        size_t last = t.begin;
        while (last > 0 &&
               (IsLineBlank(text[last - 1]) || IsLineEndUnit(text[last - 1]))) {
          --last;
        }
        // min keeps the length from going negative when the head's start lies past `last`.
        const size_t first = std::min(head.start_offset(), last);
        found.declaration = text.substr(first, last - first);
        found.opener = text.substr(t.begin, t.end - t.begin);
        found.function_try = head.function_try();
        // The head is cleared, so the scan after the body starts a new declaration.
        ctx_.head.Reset();
        return found;
      }
    }
  }
}

void WriteHeaderLine(const ScanResult& found, TextWriter& out) {
  std::string_view line = found.header_text;
  // Only spaces and tabs are trimmed from the end of the header.
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  if (!line.empty()) {
    out.WriteLines(line);
    out.EndLine();
  } else if (found.header_after_comment) {
    out.EndLine();  // the diagram starts on a line of its own
  }
}

}  // namespace qvb
