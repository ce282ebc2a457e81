/*
 * Builds the statement tree from the body's tokens, with pos_ as a cursor that each parse step
 * moves forward. ParseSequence loops over a range. ParseStatement peels off labels, attributes and
 * case labels, then dispatches on the keyword to the if, loop, do, switch, try or simple-statement
 * parsers. Each of these appends nodes to the sequence it is given. Trivia (preprocessor
 * directives and tokens of other conditional branches) are emitted through EmitTrivia wherever a
 * statement may start. stream_ holds the branch id currently being parsed. Once Caps reports that
 * the nesting limit is reached, the rest of a range becomes text rows through SplitRows.
 */
#include "engine/parser.h"

#include <algorithm>
#include <string>

#include "engine/if_chain.h"
#include "engine/statement_parser.h"

namespace qvb {

// The root is always a kSequence. In whole-body mode, raw_ marks the single text node, which stops
// before the final brace when one was found.
StatementTree StatementParser::Run() {
  Node* root = tree_.Make(NodeKind::kSequence);
  tree_.set_root(root);
  if (whole_body_) {
    raw_ = true;
    uint32_t n = static_cast<uint32_t>(t_.size());
    Text(root, 0, final_brace_ == kNoMatch ? n : final_brace_);
  } else {
    ParseSequence(root, static_cast<uint32_t>(t_.size()), 0);
  }
  return std::move(tree_);
}

// Covers tokens [a, b) from the first token's begin to the last's end, gaps included. An empty
// range adds nothing and returns null. is_break needs exactly the two tokens `break` and `;`.
Node* StatementParser::Text(Node* seq, size_t a, size_t b) {
  if (b <= a) return nullptr;
  Node* n = tree_.Make(NodeKind::kText);
  n->text = {t_[a].begin, t_[b - 1].end};
  n->is_jump = IsJumpKeyword(Kw(a));
  n->is_break = Kw(a) == Keyword::kBreak && b - a == 2 && Is(a + 1, u';');
  n->is_raw = raw_;
  seq->children.push_back(n);
  return n;
}

void StatementParser::EmitTrivia(Node* seq, uint32_t end, int depth) {
  while (pos_ < end && Trivia(pos_)) EmitOneTrivia(seq, end, depth);
}

// A directive of the current stream is handled first. The run of text-branch tokens after it, up
// to the next directive or `end`, decides whether the run joins the directive's row.
void StatementParser::EmitOneTrivia(Node* seq, uint32_t end, int depth) {
  uint16_t b = t_[pos_].branch;
  if (t_[pos_].kind == TokenKind::kDirective && b == stream_) {
    // A branch that does not balance is no code that runs: when it is one
    // line (a header like `while (1) {`), it stays in the cell of the
    // directive that starts it; longer ones keep their rows.
    uint32_t k = pos_ + 1;
    bool one_line = true;  // no `;` or brace before the run's last token
    while (k < end && t_[k].branch == kTextBranch &&
           t_[k].kind != TokenKind::kDirective) {
      // Each token is checked through its predecessor, so the run's last token is never checked:
      // in `while (1) {` the brace is last and one_line stays true.
      if (k > pos_ + 1) {
        const Token& p = t_[k - 1];
        // Multi-unit tokens map to 'x', which matches none of the three characters.
        char16_t c = p.end - p.begin == 1 ? s_[p.begin] : u'x';
        one_line = one_line && c != u';' && c != u'{' && c != u'}';
      }
      ++k;
    }
    DirectiveRow(seq, pos_);
    // Only the directive is consumed; the run's tokens come back as text-branch trivia on the next
    // call and are split into rows there.
    if (!one_line) {
      ++pos_;
      return;
    }
    if (k > pos_ + 1) {
      // The run joins the directive's row: its span is extended over the run, and the row is
      // marked untaken.
      seq->children.back()->text.end = t_[k - 1].end;
      seq->children.back()->untaken = true;
    }
    pos_ = k;
    return;
  }
  size_t first = seq->children.size();
  // A token of another branch starts a branch parsed on its own.
  if (b != stream_ && b != kTextBranch) {
    ParseBranch(seq, end, depth);
  } else if (t_[pos_].kind == TokenKind::kDirective) {
    DirectiveRow(seq, pos_++);
  } else {
    uint32_t a = pos_;
    while (pos_ < end && t_[pos_].branch == kTextBranch &&
           t_[pos_].kind != TokenKind::kDirective) {
      ++pos_;
    }
    SplitRows(seq, a, pos_);
  }
  // Every node added by the three paths above is marked untaken.
  MarkUntaken(seq, first);
}

void StatementParser::MarkUntaken(Node* seq, size_t first) {
  for (size_t k = first; k < seq->children.size(); ++k) {
    seq->children[k]->untaken = true;
  }
}

void StatementParser::DirectiveRow(Node* seq, uint32_t k) {
  Node* n = tree_.Make(NodeKind::kText);
  n->text = DirectiveSpan(k);
  n->is_directive = true;
  seq->children.push_back(n);
}

// Trailing blanks of the directive token are trimmed, but never past its start.
Span StatementParser::DirectiveSpan(uint32_t k) const {
  uint32_t e = t_[k].end;
  while (e > t_[k].begin && IsBlank(s_[e - 1])) --e;
  return {t_[k].begin, e};
}

// stream_ is switched to the branch's id while it is parsed and restored afterwards, so trivia
// inside the branch are judged against that branch.
void StatementParser::ParseBranch(Node* seq, uint32_t end, int depth) {
  uint32_t stop = BranchEnd(end);
  uint16_t outer = stream_;
  stream_ = t_[pos_].branch;
  if (Caps(depth + 1)) {
    SplitRows(seq, pos_, stop);
    pos_ = stop;
  } else {
    ParseSequence(seq, stop, depth + 1);
  }
  stream_ = outer;
}

// Ends at the partner of the directive just before pos_ when that partner lies after pos_ and
// within `end`; otherwise at the first token back in the current stream.
uint32_t StatementParser::BranchEnd(uint32_t end) const {
  if (pos_ > 0 && t_[pos_ - 1].kind == TokenKind::kDirective &&
      t_[pos_ - 1].match > pos_ && t_[pos_ - 1].match <= end) {
    return t_[pos_ - 1].match;
  }
  uint32_t stop = pos_;
  while (stop < end && t_[stop].branch != stream_) ++stop;
  return stop;
}

void StatementParser::SplitRows(Node* seq, uint32_t a, uint32_t b) {
  RawRows raw(this);
  uint32_t start = a;
  bool text = false;  // the row holds more than braces
  // Open parentheses of the row: the `;` of a `for (a; b; c)` header ends
  // no row. A brace gives up any left open, so a missing `)` costs a row
  // at most.
  int parens = 0;
  for (uint32_t k = a; k < b; ++k) {
    // A directive or the final brace ends the row before it. The final brace is dropped, and a
    // directive gets its own row.
    if (t_[k].kind == TokenKind::kDirective || k == final_brace_) {
      Text(seq, start, k);
      if (k != final_brace_) DirectiveRow(seq, k);
      start = k + 1;
      text = false;
      continue;
    }
    // Single-unit tokens yield their character and all others yield 'x', which matches no bracket
    // or semicolon.
    char16_t c = t_[k].end - t_[k].begin == 1 ? s_[t_[k].begin] : u'x';
    if (c == u'(') ++parens;
    if (c == u')' && parens > 0) --parens;
    if (c == u'{' || c == u'}') parens = 0;
    // A `;` outside parentheses ends the row with it, and so does a `{` after text: `if (x) {` is
    // one row.
    if ((c == u';' && parens == 0) || (c == u'{' && text)) {
      Text(seq, start, k + 1);
      start = k + 1;
      text = false;
    } else if (c == u'}' && text) {
      Text(seq, start, k);
      start = k;
      text = false;
    } else if (c != u'{' && c != u'}') {
      // A run of braces keeps a row of its own, except for what reads as
      // its continuation: `} else {`, `} while (x);`, `} catch`, `};`.
      Keyword kw = t_[k].keyword;
      bool goes_on = k > start && s_[t_[k - 1].begin] == u'}' &&
                     (c == u';' || kw == Keyword::kElse ||
                      kw == Keyword::kWhile || kw == Keyword::kCatch);
      // Text that follows a run of braces starts a new row unless it continues that run.
      if (!text && k > start && !goes_on) {
        Text(seq, start, k);
        start = k;
      }
      text = true;
    }
  }
  // Whatever is left after the last cut becomes the final row; if nothing is left, no row is
  // added.
  Text(seq, start, b);
}

// Each branch of the loop moves pos_ forward, so the loop always ends.
void StatementParser::ParseSequence(Node* seq, uint32_t end, int depth) {
  while (pos_ < end) {
    if (Trivia(pos_)) {
      EmitTrivia(seq, end, depth);
    } else if (Is(pos_, u'}')) {
      // Only the body's own closing brace goes; stray ones stay as text,
      // a run of them on one row.
      uint32_t a = pos_;
      while (pos_ < end && pos_ != final_brace_ && Is(pos_, u'}')) ++pos_;
      Text(seq, a, pos_);
      // When pos_ stands on the body's own final brace, nothing was taken, so it is skipped
      // without a node.
      if (pos_ == a) ++pos_;
    } else {
      ParseStatement(seq, end, depth);
    }
  }
}

// Loops only to put labels, attributes, case labels and stray `else` as rows of their own before
// the one statement; every other path returns.
void StatementParser::ParseStatement(Node* seq, uint32_t end, int depth) {
  for (;;) {
    EmitTrivia(seq, end, depth);
    if (pos_ >= end || Is(pos_, u'}')) return;
    // Past the nesting cap, the rest of the range becomes text rows.
    if (Caps(depth)) {
      SplitRows(seq, pos_, end);
      pos_ = end;
      return;
    }
    size_t k = pos_;
    if (Is(k, u'{')) {
      // A block adds no node of its own: its statements go into the same sequence, one level
      // deeper. An unclosed block runs to `end`.
      uint32_t close = Partner(k, end);
      ++pos_;
      ParseSequence(seq, close == kNoMatch ? end : close, depth + 1);
      if (close != kNoMatch) pos_ = close + 1;
      return;
    }
    if (Is(k, u';')) {
      ++pos_;
      return;
    }
    // `[[...]]` gets a row of its own only when a compound keyword or a `{` follows it; otherwise
    // the statement is parsed as simple.
    if (Is(k, u'[') && k + 1 < end && Is(k + 1, u'[')) {
      uint32_t m = Partner(k, end);
      if (m != kNoMatch && m + 1 < end && !Trivia(m + 1) &&
          (HeadsCompound(Kw(m + 1)) || Is(m + 1, u'{'))) {
        Text(seq, k, m + 1);  // an attribute of a compound statement
        pos_ = m + 1;
        continue;
      }
    }
    // An identifier of the current stream followed by `:` is a label row, such as `retry:`;
    // keywords are excluded, which keeps `default:` for the case below.
    if (t_[k].kind == TokenKind::kIdentifier && t_[k].branch == stream_ &&
        Kw(k) == Keyword::kNone && k + 1 < end && Is(k + 1, u':')) {
      Text(seq, k, k + 2);  // a label
      pos_ = k + 2;
      continue;
    }
    switch (Kw(k)) {
      case Keyword::kIf:
        return ParseIf(seq, end, depth);
      case Keyword::kElse:
        Text(seq, k, k + 1);  // an `else` without its `if`
        ++pos_;
        continue;
      case Keyword::kWhile:
      case Keyword::kFor:
        return ParseLoop(seq, end, depth);
      case Keyword::kDo:
        return ParseDo(seq, end, depth);
      case Keyword::kSwitch:
        return ParseSwitch(seq, end, depth);
      case Keyword::kTry:
      case Keyword::kMsTry:
        // `try` counts as a try statement only if the next token past trivia is `{`; otherwise it
        // falls through to ParseSimple.
        if (OpensTryBlock(k, end)) return ParseTry(seq, end, depth);
        break;
      case Keyword::kCase:
      case Keyword::kDefault: {
        // A case label runs through its colon; if no colon is found, the tokens are parsed as a
        // simple statement.
        uint32_t colon = LabelColon(k, end);
        if (colon != kNoMatch) {
          Text(seq, k, colon + 1);
          pos_ = colon + 1;
          continue;
        }
        break;
      }
      default:
        break;
    }
    return ParseSimple(seq, end, depth);
  }
}

// Scans one simple statement, jumping over bracketed groups through Partner so that the `;` and
// keywords inside them are not seen.
void StatementParser::ParseSimple(Node* seq, uint32_t end, int depth) {
  uint32_t start = pos_;
  uint32_t k = pos_;
  while (k < end) {
    // A directive inside the statement splits it: the text before it, then the trivia, then a
    // fresh statement start.
    if (Trivia(k)) {
      Text(seq, start, k);
      pos_ = k;
      EmitTrivia(seq, end, depth);
      start = k = pos_;
      continue;
    }
    if (k > start && CutByLineEnd(k - 1)) {
      Text(seq, start, k);
      pos_ = k;
      return;
    }
    if (k > start) {
      Keyword kw = Kw(k);
      bool call_follows = t_[k].kind == TokenKind::kIdentifier &&
                          kw == Keyword::kNone && k + 1 < end &&
                          Is(k + 1, u'(');
      bool name_before =
          IsMacroCall(start, k) ||
          (k == start + 1 && t_[start].kind == TokenKind::kIdentifier &&
           Kw(start) == Keyword::kNone);
      // Ends the statement before k when k begins another one: a statement keyword (`try` only
      // with its block), a call that follows a macro call, or a `throw` after a macro call or a
      // single name.
      if ((StartsStatement(kw) &&
           ((kw != Keyword::kTry && kw != Keyword::kMsTry) ||
            OpensTryBlock(k, end))) ||
          (call_follows && IsMacroCall(start, k)) ||
          (kw == Keyword::kThrow && name_before)) {
        Statement(seq, start, k, depth);
        pos_ = k;
        return;
      }
    }
    if (Is(k, u';')) {
      Statement(seq, start, k + 1, depth);
      pos_ = k + 1;
      return;
    }
    // A `}` ends the statement before the brace, which is left for the enclosing sequence.
    if (Is(k, u'}')) {
      Statement(seq, start, k, depth);
      pos_ = k;
      return;
    }
    if (Is(k, u'{')) {
      uint32_t m = Partner(k, end);
      // `NAME(args) {` and `NAME {` head a block, unless what follows the
      // braces shows them to be an initialiser: `NAME(x) { 1, 2 };`.
      bool initialiser = m != kNoMatch && m + 1 < end &&
                         (Is(m + 1, u';') || Is(m + 1, u',') ||
                          Is(m + 1, u'.') || Is(m + 1, u')'));
      if (!initialiser &&
          (IsMacroCall(start, k) || (k == start + 1 && IsUpperName(start)))) {
        return ParseMacroBlock(seq, end, depth, start, k);
      }
      // The brace stays at pos_, so the next statement parses it as a block running to `end`.
      if (m == kNoMatch) {  // an unclosed block: text before it, then it
        Text(seq, start, k);
        pos_ = k;
        return;
      }
      // A closed brace that heads no block is jumped over as part of the statement.
      k = m + 1;
      continue;
    }
    uint32_t m = (Is(k, u'(') || Is(k, u'[')) ? Partner(k, end) : kNoMatch;
    // An unmatched `(` or `[` advances by one token only.
    k = m != kNoMatch ? m + 1 : k + 1;
  }
  Statement(seq, start, k, depth);
  pos_ = k;
}

// A macro with a block becomes a kHeaded node whose header runs from `start` through the token
// before the brace.
void StatementParser::ParseMacroBlock(Node* seq, uint32_t end, int depth,
                                      uint32_t start, uint32_t brace) {
  Node* n = tree_.Make(NodeKind::kHeaded);
  n->text = {t_[start].begin, t_[brace - 1].end};
  pos_ = brace;
  n->children.push_back(Body(end, depth));
  seq->children.push_back(n);
}

// Parses exactly one statement, often a block, one level deeper, then takes in any conditional
// chain left open at its start.
Node* StatementParser::Body(uint32_t end, int depth) {
  Node* body = tree_.Make(NodeKind::kSequence);
  uint32_t start = pos_;
  ParseStatement(body, end, depth + 1);
  CloseConditionals(body, start, end, depth + 1);
  return body;
}

// Finds the furthest chain end opened by a directive at the body's start and reaching pos_ or
// beyond. If only trivia lie between pos_ and that end, they are emitted into the body so the
// conditional stays whole.
void StatementParser::CloseConditionals(Node* body, uint32_t start,
                                        uint32_t end, int depth) {
  uint32_t last = kNoMatch;
  for (uint32_t k = start; k < pos_ && Trivia(k); ++k) {
    if (t_[k].kind != TokenKind::kDirective) continue;
    uint32_t f = ChainEnd(k, end);
    if (f >= pos_ && (last == kNoMatch || f > last)) last = f;
  }
  if (last == kNoMatch) return;
  for (uint32_t k = pos_; k <= last; ++k) {
    if (!Trivia(k)) return;
  }
  EmitTrivia(body, last + 1, depth);
}

// True when the directive just before the header word is in the current stream and its partner
// begins the next branch, right after this header or after its `{`.
bool StatementParser::UnderAlternatives(uint32_t word, uint32_t end) const {
  if (word == 0 || pos_ >= end) return false;
  const Token& d = t_[word - 1];
  // The next branch must begin right after this header (or its brace).
  const uint32_t next = Is(pos_, u'{') ? pos_ + 1 : pos_;
  return d.kind == TokenKind::kDirective && d.branch == stream_ &&
         d.match == next;
}

bool StatementParser::OpensTryBlock(uint32_t k, uint32_t end) const {
  uint32_t j = k + 1;
  while (j < end && Trivia(j)) ++j;
  return j < end && Is(j, u'{');
}

uint32_t StatementParser::PeekPastTrivia(uint32_t end) const {
  uint32_t j = pos_;
  while (j < end && Trivia(j)) ++j;
  return j;
}

// Reads `word (...)` and leaves pos_ after the `)`. With an unclosed `(`, the header ends before
// the brace that UnclosedParenEnd finds. On false, neither pos_ nor `header` changes.
bool StatementParser::HeaderWithParens(uint32_t end, Span* header) {
  uint32_t k = pos_;
  if (k + 1 >= end || !Is(k + 1, u'(')) return false;
  uint32_t m = Partner(k + 1, end);
  if (m == kNoMatch) {
    uint32_t brace = UnclosedParenEnd(k + 1, end);
    if (brace == kNoMatch) return false;
    *header = {t_[k].begin, t_[brace - 1].end};
    pos_ = brace;
    return true;
  }
  *header = {t_[k].begin, t_[m].end};
  pos_ = m + 1;
  return true;
}

void StatementParser::ParseLoop(Node* seq, uint32_t end, int depth) {
  const uint32_t word = pos_;
  Span header;
  // Without a parenthesised header, the loop keyword is parsed as a simple statement.
  if (!HeaderWithParens(end, &header)) return ParseSimple(seq, end, depth);
  // Other headers in the other branches of a conditional join this one's
  // cell, as an if's do.
  const uint32_t headers_end = pos_;
  uint32_t after = pos_;
  const uint32_t brace = UnderAlternatives(word, end)
                             ? AlternativeHeaders(word, end, &header, &after)
                             : kNoMatch;
  if (after != headers_end) OpenerJoinsHeaders(seq, word, end, &header);
  pos_ = after;
  Node* n = tree_.Make(NodeKind::kHeaded);
  n->text = header;
  // The brace was found by AlternativeHeaders, and its contents are parsed two levels deeper as
  // the body.
  if (brace != kNoMatch) {  // the body's block began before the headers
    const uint32_t close = Partner(brace, end);
    Node* body = tree_.Make(NodeKind::kSequence);
    ParseSequence(body, close, depth + 2);
    pos_ = close + 1;
    n->children.push_back(body);
  } else {
    n->children.push_back(Body(end, depth));
  }
  seq->children.push_back(n);
}

// The body is one statement. A tail needs `while` followed by a closed `(...)`, with an optional
// `;`.
void StatementParser::ParseDo(Node* seq, uint32_t end, int depth) {
  Span word = {t_[pos_].begin, t_[pos_].end};
  ++pos_;
  Node* body = Body(end, depth);
  uint32_t j = PeekPastTrivia(end);
  Node* n;
  if (j < end && Kw(j) == Keyword::kWhile && j + 1 < end && Is(j + 1, u'(') &&
      Partner(j + 1, end) != kNoMatch) {
    uint32_t m = Partner(j + 1, end);
    // `last` is the `;` when present, else the `)`.
    uint32_t last = m + 1 < end && Is(m + 1, u';') ? m + 1 : m;
    // When the `while` sits in a conditional chain that ends after it, the tail starts at the
    // chain's opening directive.
    uint32_t from = AlternativeTail(j, last, end);
    EmitTrivia(body, from, depth + 1);
    n = tree_.Make(NodeKind::kDoWhile);
    n->tail = {t_[from].begin, t_[last].end};
    // A tail that starts at a directive extends to the end of its chain, trimmed of trailing
    // blanks.
    if (from < j)
      n->tail.end =
          DirectiveSpan(t_[from].match == kNoMatch ? last : ChainEnd(from, end))
              .end;
    pos_ = from < j ? ChainEnd(from, end) + 1 : last + 1;
  } else {
    // Without a matching `while`, the `do` becomes a plain headed block.
    n = tree_.Make(NodeKind::kHeaded);  // `do` without its `while`
  }
  n->text = word;
  n->children.push_back(body);
  seq->children.push_back(n);
}

// Follows partner links forward while they stay below `end`; from an #if whose partners are #else
// and then #endif, it returns the #endif's index.
uint32_t StatementParser::ChainEnd(uint32_t k, uint32_t end) const {
  while (t_[k].match != kNoMatch && t_[k].match > k && t_[k].match < end) {
    k = t_[k].match;
  }
  return k;
}

// Returns the first directive of the current stream between pos_ and `word` whose chain ends after
// `last` in a final link with no partner, provided only trivia lie from `last` to that end.
// Otherwise it returns `word`.
uint32_t StatementParser::AlternativeTail(uint32_t word, uint32_t last,
                                          uint32_t end) const {
  for (uint32_t k = pos_; k < word; ++k) {
    if (t_[k].kind != TokenKind::kDirective || t_[k].branch != stream_ ||
        t_[k].match == kNoMatch) {
      continue;
    }
    uint32_t f = ChainEnd(k, end);
    if (f <= last || t_[f].match != kNoMatch) continue;
    for (uint32_t i = last + 1; i <= f; ++i) {
      if (!Trivia(i)) return word;
    }
    return k;
  }
  return word;
}

// The try body and each following catch, __except or __finally handler become sibling kHeaded
// nodes in `seq`.
void StatementParser::ParseTry(Node* seq, uint32_t end, int depth) {
  Node* n = tree_.Make(NodeKind::kHeaded);
  n->text = {t_[pos_].begin, t_[pos_].end};
  ++pos_;
  n->children.push_back(Body(end, depth));
  seq->children.push_back(n);
  for (;;) {
    uint32_t j = PeekPastTrivia(end);
    if (j >= end) return;
    Keyword kw = Kw(j);
    if (kw != Keyword::kCatch && kw != Keyword::kMsExcept &&
        kw != Keyword::kMsFinally) {
      return;
    }
    // HeaderWithParens moves pos_ forward, so pos_ is rewound to emit the trivia before the
    // handler into the previous body, then moved back to the handler's body.
    uint32_t save = pos_;
    pos_ = j;
    Span header;
    if (kw == Keyword::kMsFinally) {
      header = {t_[j].begin, t_[j].end};
      ++pos_;
    } else if (!HeaderWithParens(end, &header)) {
      // Not a handler header: pos_ goes back to before the trivia, which are left for the
      // enclosing sequence.
      pos_ = save;
      return;
    }
    uint32_t handler_start = pos_;
    pos_ = save;
    EmitTrivia(n->children[0], j, depth + 1);
    pos_ = handler_start;
    n = tree_.Make(NodeKind::kHeaded);
    n->text = header;
    n->children.push_back(Body(end, depth));
    seq->children.push_back(n);
  }
}

StatementTree ParseBody(std::u16string_view body,
                        const std::vector<Token>& tokens, ParseDepth depth,
                        int* levels_needed) {
  // Only kNested sets a cap, raised to at least 0; the other modes pass -1, and whole-body mode
  // also sets its flag on the parser.
  const int cap =
      depth.mode == ParseDepth::Mode::kNested ? std::max(0, depth.levels) : -1;
  StatementParser parser(body, tokens, cap,
                         depth.mode == ParseDepth::Mode::kWholeBodyAsText);
  StatementTree tree = parser.Run();
  if (levels_needed) *levels_needed = parser.LevelsNeeded();
  return tree;
}

}  // namespace qvb
