#include "engine/parser.h"

#include <algorithm>
#include <string>

#include "engine/fall_through.h"
#include "engine/if_chain.h"
#include "engine/token_view.h"

namespace qvb {
namespace {

class Parser : private TokenView {
 public:
  // cap: statements nested deeper are text rows (-1: every statement).
  Parser(std::u16string_view body, const std::vector<Token>& tokens, int cap,
         bool whole_body)
      : TokenView(body, tokens), cap_(cap), whole_body_(whole_body) {
    final_brace_ = kNoMatch;
    for (size_t k = t_.size(); k-- > 0;) {
      if (Trivia(k)) continue;
      if (Is(k, u'}') && t_[k].match == kNoMatch) final_brace_ = k;
      break;
    }
  }

  StatementTree Run() {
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

 private:
  Node* Text(Node* seq, size_t a, size_t b) {  // tokens [a, b)
    if (b <= a) return nullptr;
    Node* n = tree_.Make(NodeKind::kText);
    n->text = {t_[a].begin, t_[b - 1].end};
    n->is_jump = IsJumpKeyword(Kw(a));
    n->is_break = Kw(a) == Keyword::kBreak && b - a == 2 && Is(a + 1, u';');
    n->is_raw = raw_;
    seq->children.push_back(n);
    return n;
  }

  // The trivia at pos_: directive lines as rows, the branches of other
  // streams with their structure when they have one, else as text rows.
  void EmitTrivia(Node* seq, uint32_t end, int depth) {
    while (pos_ < end && Trivia(pos_)) EmitOneTrivia(seq, end, depth);
  }

  // One directive line, or one run of another stream, at pos_.
  void EmitOneTrivia(Node* seq, uint32_t end, int depth) {
    uint16_t b = t_[pos_].branch;
    if (t_[pos_].kind == TokenKind::kDirective && b == stream_) {
      DirectiveRow(seq, pos_++);
      return;
    }
    size_t first = seq->children.size();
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
    MarkUntaken(seq, first);
  }

  // The children of `seq` from `first` on came from a branch a compiler
  // would not take: they are shown, but they do not run.
  static void MarkUntaken(Node* seq, size_t first) {
    for (size_t k = first; k < seq->children.size(); ++k) {
      seq->children[k]->untaken = true;
    }
  }

  // The directive at k as a row, without the blanks before its LF.
  void DirectiveRow(Node* seq, uint32_t k) {
    Node* n = tree_.Make(NodeKind::kText);
    n->text = DirectiveSpan(k);
    n->is_directive = true;
    seq->children.push_back(n);
  }

  Span DirectiveSpan(uint32_t k) const {
    uint32_t e = t_[k].end;
    while (e > t_[k].begin && IsBlank(s_[e - 1])) --e;
    return {t_[k].begin, e};
  }

  // The branch of another stream that starts at pos_, drawn where it
  // stands. The directive just before it knows where it ends; a branch met
  // anywhere else runs to the next token of the stream read.
  void ParseBranch(Node* seq, uint32_t end, int depth) {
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

  // Where the branch of another stream that starts at pos_ ends.
  uint32_t BranchEnd(uint32_t end) const {
    if (pos_ > 0 && t_[pos_ - 1].kind == TokenKind::kDirective &&
        t_[pos_ - 1].match > pos_ && t_[pos_ - 1].match <= end) {
      return t_[pos_ - 1].match;
    }
    uint32_t stop = pos_;
    while (stop < end && t_[stop].branch != stream_) ++stop;
    return stop;
  }

  // Text rows for tokens [a, b) with no structure: a row ends after `;`,
  // after a `{` that follows other text, and before a `}` that does; runs of
  // braces share a row. Every directive is a row of its own.
  void SplitRows(Node* seq, uint32_t a, uint32_t b) {
    RawRows raw(this);
    uint32_t start = a;
    bool text = false;  // the row holds more than braces
    for (uint32_t k = a; k < b; ++k) {
      if (t_[k].kind == TokenKind::kDirective || k == final_brace_) {
        Text(seq, start, k);
        if (k != final_brace_) DirectiveRow(seq, k);
        start = k + 1;
        text = false;
        continue;
      }
      char16_t c = t_[k].end - t_[k].begin == 1 ? s_[t_[k].begin] : u'x';
      if (c == u';' || (c == u'{' && text)) {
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
        if (!text && k > start && !goes_on) {
          Text(seq, start, k);
          start = k;
        }
        text = true;
      }
    }
    Text(seq, start, b);
  }

  void ParseSequence(Node* seq, uint32_t end, int depth) {
    while (pos_ < end) {
      if (Trivia(pos_)) {
        EmitTrivia(seq, end, depth);
      } else if (Is(pos_, u'}')) {
        // Only the body's own closing brace goes; stray ones stay as text,
        // a run of them on one row.
        uint32_t a = pos_;
        while (pos_ < end && pos_ != final_brace_ && Is(pos_, u'}')) ++pos_;
        Text(seq, a, pos_);
        if (pos_ == a) ++pos_;
      } else {
        ParseStatement(seq, end, depth);
      }
    }
  }

  // Parses one statement at pos_ (below `end`) into `seq`. Leaves pos_
  // unmoved only at `}` or at the end.
  void ParseStatement(Node* seq, uint32_t end, int depth) {
    for (;;) {
      EmitTrivia(seq, end, depth);
      if (pos_ >= end || Is(pos_, u'}')) return;
      if (Caps(depth)) {
        SplitRows(seq, pos_, end);
        pos_ = end;
        return;
      }
      size_t k = pos_;
      if (Is(k, u'{')) {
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
      if (Is(k, u'[') && k + 1 < end && Is(k + 1, u'[')) {
        uint32_t m = Partner(k, end);
        if (m != kNoMatch && m + 1 < end && !Trivia(m + 1) &&
            (HeadsCompound(Kw(m + 1)) || Is(m + 1, u'{'))) {
          Text(seq, k, m + 1);  // an attribute of a compound statement
          pos_ = m + 1;
          continue;
        }
      }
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
          return ParseTry(seq, end, depth);
        case Keyword::kCase:
        case Keyword::kDefault: {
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

  // A statement that runs to `;` with brackets balanced, or up to a `}`,
  // a statement keyword or a macro call that starts another statement.
  void ParseSimple(Node* seq, uint32_t end, int depth) {
    uint32_t start = pos_;
    uint32_t k = pos_;
    while (k < end) {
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
        if (StartsStatement(kw) || (call_follows && IsMacroCall(start, k)) ||
            (kw == Keyword::kThrow && name_before)) {
          Text(seq, start, k);
          pos_ = k;
          return;
        }
      }
      if (Is(k, u';')) {
        Text(seq, start, k + 1);
        pos_ = k + 1;
        return;
      }
      if (Is(k, u'}')) {
        Text(seq, start, k);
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
        if (m == kNoMatch) {  // an unclosed block: text before it, then it
          Text(seq, start, k);
          pos_ = k;
          return;
        }
        k = m + 1;
        continue;
      }
      uint32_t m = (Is(k, u'(') || Is(k, u'[')) ? Partner(k, end) : kNoMatch;
      k = m != kNoMatch ? m + 1 : k + 1;
    }
    Text(seq, start, k);
    pos_ = k;
  }

  // `NAME(args) { ... }` or `NAME { ... }`: drawn like a loop.
  void ParseMacroBlock(Node* seq, uint32_t end, int depth, uint32_t start,
                       uint32_t brace) {
    Node* n = tree_.Make(NodeKind::kHeaded);
    n->text = {t_[start].begin, t_[brace - 1].end};
    pos_ = brace;
    n->children.push_back(Body(end, depth));
    seq->children.push_back(n);
  }

  // One statement as a sequence of its own (the body of a compound).
  Node* Body(uint32_t end, int depth) {
    Node* body = tree_.Make(NodeKind::kSequence);
    uint32_t start = pos_;
    ParseStatement(body, end, depth + 1);
    CloseConditionals(body, start, end, depth + 1);
    return body;
  }

  // A body that starts inside a conditional (`for (...)` then `#if A`,
  // a statement, `#else`, another, `#endif`) has every branch of it, not
  // just the taken one: the rest of the conditional joins the body when
  // nothing of the stream read stands between.
  void CloseConditionals(Node* body, uint32_t start, uint32_t end, int depth) {
    uint32_t last = kNoMatch;
    for (uint32_t k = start; k < pos_ && Trivia(k); ++k) {
      if (t_[k].kind != TokenKind::kDirective) continue;
      uint32_t f = k;
      while (t_[f].match != kNoMatch && t_[f].match > f && t_[f].match < end) {
        f = t_[f].match;
      }
      if (f >= pos_ && (last == kNoMatch || f > last)) last = f;
    }
    if (last == kNoMatch) return;
    for (uint32_t k = pos_; k <= last; ++k) {
      if (!Trivia(k)) return;
    }
    EmitTrivia(body, last + 1, depth);
  }

  // Index of the first token after trivia from pos_, or end.
  uint32_t PeekPastTrivia(uint32_t end) const {
    uint32_t j = pos_;
    while (j < end && Trivia(j)) ++j;
    return j;
  }

  // Reads the condition of the `if` at k: `(...)`, `constexpr (...)` or
  // `[!] consteval`. On success sets the span shown and the next token.
  bool IfCondition(uint32_t k, uint32_t end, Span* cond, uint32_t* after) {
    uint32_t j = k + 1;
    // `if constexpr` and `if consteval` keep their keyword with the
    // condition, so the cell reads as the header it is.
    if (j < end && Kw(j) == Keyword::kConstexpr) {
      uint32_t m =
          j + 1 < end && Is(j + 1, u'(') ? Partner(j + 1, end) : kNoMatch;
      if (m == kNoMatch) return false;
      *cond = {t_[k].begin, t_[m].end};
      *after = m + 1;
      return true;
    }
    uint32_t c = j < end && Is(j, u'!') ? j + 1 : j;
    if (c < end && Kw(c) == Keyword::kConsteval) {
      *cond = {t_[k].begin, t_[c].end};
      *after = c + 1;
      return true;
    }
    if (j >= end || !Is(j, u'(')) return false;
    uint32_t m = Partner(j, end);
    if (m == kNoMatch) {
      uint32_t brace = UnclosedParenEnd(j, end);
      if (brace == kNoMatch) return false;
      *cond = {t_[j].begin, t_[brace - 1].end};
      *after = brace;
      return true;
    }
    *cond = m > j + 1 ? Span{t_[j + 1].begin, t_[m - 1].end}
                      : Span{t_[j].end, t_[j].end};
    *after = m + 1;
    return true;
  }

  // The trivia at pos_ (up to the next token of the stream read) as a
  // sequence of its own; null when there is none.
  Node* Gap(uint32_t end, int depth) {
    if (pos_ >= end || !Trivia(pos_)) return nullptr;
    Node* gap = tree_.Make(NodeKind::kSequence);
    EmitTrivia(gap, end, depth);
    return gap;
  }

  // An `if` with its `else if` arms and final `else`. Directive lines and
  // other branches between one arm and the next (before or after `else`)
  // do not break the chain.
  void ParseIf(Node* seq, uint32_t end, int depth) {
    std::vector<ChainArm> arms;
    const uint32_t if_word = pos_;
    Span cond;
    uint32_t after;
    if (!IfCondition(pos_, end, &cond, &after)) {
      return ParseSimple(seq, end, depth);
    }
    arms.push_back({cond});
    for (;;) {
      pos_ = after;
      arms.back().body = Body(end, depth);
      uint32_t j = PeekPastTrivia(end);
      if (j >= end || Kw(j) != Keyword::kElse) break;
      Node* before = Gap(end, depth);
      Span else_word = {t_[j].begin, t_[j].end};
      pos_ = j + 1;
      uint32_t k = PeekPastTrivia(end);
      if (k < end && Kw(k) == Keyword::kIf &&
          IfCondition(k, end, &cond, &after)) {
        arms.push_back({cond, nullptr, before, Gap(end, depth)});
        continue;
      }
      // The final else. Trivia after `else` that a label cell cannot hold
      // opens its body.
      Node* body = tree_.Make(NodeKind::kSequence);
      uint32_t start = pos_;
      Node* gap = Gap(end, depth);
      bool text_only = true;
      for (const Node* c : gap ? gap->children : body->children) {
        text_only = text_only && c->kind == NodeKind::kText;
      }
      if (!text_only) std::swap(body->children, gap->children);
      ParseStatement(body, end, depth + 1);
      CloseConditionals(body, start, end, depth + 1);
      arms.push_back({else_word, body, before, gap});
      return AddChain(seq, if_word, arms, true);
    }
    AddChain(seq, if_word, arms, false);
  }

  // A chain of three or more arms has the `if` as its header, so its
  // conditions leave the word out even when they start with it
  // (`if constexpr`).
  void AddChain(Node* seq, uint32_t if_word, std::vector<ChainArm>& arms,
                bool final_else) {
    Span first_if = {t_[if_word].begin, t_[if_word].end};
    for (size_t i = 0; arms.size() >= 3 && i < arms.size(); ++i) {
      Span& label = arms[i].label;
      auto at = std::lower_bound(
          t_.begin(), t_.end(), label.begin,
          [](const Token& t, uint32_t offset) { return t.begin < offset; });
      if (at + 1 < t_.end() && at->begin == label.begin &&
          at->keyword == Keyword::kIf && (at + 1)->begin < label.end) {
        label.begin = (at + 1)->begin;
      }
    }
    AddIfChain(tree_, seq, first_if, arms, final_else);
  }

  // `while (...)`, `for (...)`, and `catch (...)` after a try block.
  bool HeaderWithParens(uint32_t end, Span* header) {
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

  void ParseLoop(Node* seq, uint32_t end, int depth) {
    Span header;
    if (!HeaderWithParens(end, &header)) return ParseSimple(seq, end, depth);
    Node* n = tree_.Make(NodeKind::kHeaded);
    n->text = header;
    n->children.push_back(Body(end, depth));
    seq->children.push_back(n);
  }

  void ParseDo(Node* seq, uint32_t end, int depth) {
    Span word = {t_[pos_].begin, t_[pos_].end};
    ++pos_;
    Node* body = Body(end, depth);
    uint32_t j = PeekPastTrivia(end);
    Node* n;
    if (j < end && Kw(j) == Keyword::kWhile && j + 1 < end && Is(j + 1, u'(') &&
        Partner(j + 1, end) != kNoMatch) {
      EmitTrivia(body, end, depth + 1);
      uint32_t m = Partner(j + 1, end);
      uint32_t last = m + 1 < end && Is(m + 1, u';') ? m + 1 : m;
      n = tree_.Make(NodeKind::kDoWhile);
      n->tail = {t_[j].begin, t_[last].end};
      pos_ = last + 1;
    } else {
      n = tree_.Make(NodeKind::kHeaded);  // `do` without its `while`
    }
    n->text = word;
    n->children.push_back(body);
    seq->children.push_back(n);
  }

  void ParseTry(Node* seq, uint32_t end, int depth) {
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
      uint32_t save = pos_;
      pos_ = j;
      Span header;
      if (kw == Keyword::kMsFinally) {
        header = {t_[j].begin, t_[j].end};
        ++pos_;
      } else if (!HeaderWithParens(end, &header)) {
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

  void ParseSwitch(Node* seq, uint32_t end, int depth) {
    Span header;
    if (!HeaderWithParens(end, &header)) return ParseSimple(seq, end, depth);
    if (pos_ >= end || !Is(pos_, u'{')) {
      Node* n = tree_.Make(NodeKind::kHeaded);
      n->text = header;
      n->children.push_back(Body(end, depth));
      seq->children.push_back(n);
      return;
    }
    Node* n = tree_.Make(NodeKind::kMulti);
    n->text = header;
    uint32_t close = Partner(pos_, end);
    uint32_t region = close == kNoMatch ? end : close;
    ++pos_;
    std::vector<uint32_t> pending;
    CaseGroups(n, region, depth, &pending);
    FlushLabels(&pending, LastGroup(n).body);
    if (close != kNoMatch) pos_ = close + 1;
    FinishCaseGroups(s_, n);
    seq->children.push_back(n);
  }

  Group& LastGroup(Node* n) {
    if (n->groups.empty()) {
      n->groups.push_back({{}, tree_.Make(NodeKind::kSequence)});
    }
    return n->groups.back();
  }

  // The groups of the switch `n` from pos_ up to `region`. Directive lines
  // and goto labels right before a case label wait in `pending` and join
  // its label cell; a branch a compiler would not take that begins with a
  // case label has groups of its own, so its labels are never statements.
  void CaseGroups(Node* n, uint32_t region, int depth,
                  std::vector<uint32_t>* pending) {
    while (pos_ < region) {
      if (Caps(depth + 1)) {
        FlushLabels(pending, LastGroup(n).body);
        ParseStatement(LastGroup(n).body, region, depth + 1);
        continue;
      }
      const Token& tk = t_[pos_];
      if (tk.kind == TokenKind::kDirective && tk.branch == stream_) {
        // A directive that goes on with a conditional opened among the
        // group's statements stays with them.
        Node* body = LastGroup(n).body;
        if (CaseFollows(pos_ + 1, region) &&
            !LeavesConditionalOpen(s_, body, body->children.size())) {
          pending->push_back(pos_);
        } else {
          FlushLabels(pending, LastGroup(n).body);
          DirectiveRow(LastGroup(n).body, pos_);
        }
        ++pos_;
        continue;
      }
      if (Trivia(pos_) && tk.branch != kTextBranch && IsCaseWord(pos_)) {
        uint32_t stop = BranchEnd(region);
        uint16_t outer = stream_;
        stream_ = tk.branch;
        CaseGroups(n, stop, depth, pending);
        stream_ = outer;
        continue;
      }
      if (Trivia(pos_)) {
        FlushLabels(pending, LastGroup(n).body);
        EmitOneTrivia(LastGroup(n).body, region, depth + 1);
        continue;
      }
      if (GotoLabelBeforeCase(region)) {
        pending->push_back(pos_);
        pos_ += 2;
        continue;
      }
      Keyword kw = Kw(pos_);
      uint32_t colon = kw == Keyword::kCase || kw == Keyword::kDefault
                           ? LabelColon(pos_, region)
                           : kNoMatch;
      if (colon != kNoMatch) {
        // Labels share a group only while nothing stands between them,
        // so the text stays in the order of the body.
        if (n->groups.empty() || !n->groups.back().body->children.empty()) {
          n->groups.push_back({{}, tree_.Make(NodeKind::kSequence)});
        }
        std::vector<Span>& labels = n->groups.back().labels;
        for (uint32_t k : *pending) labels.push_back(LabelSpan(k));
        pending->clear();
        labels.push_back({t_[pos_].begin, t_[colon].end});
        pos_ = colon + 1;
        continue;
      }
      FlushLabels(pending, LastGroup(n).body);
      if (Is(pos_, u'}')) {
        Text(LastGroup(n).body, pos_, pos_ + 1);
        ++pos_;
        continue;
      }
      ParseStatement(LastGroup(n).body, region, depth + 1);
    }
  }

  bool IsCaseWord(uint32_t k) const {
    return t_[k].keyword == Keyword::kCase ||
           t_[k].keyword == Keyword::kDefault;
  }

  // Whether directive lines from k lead straight to a case label.
  bool CaseFollows(uint32_t k, uint32_t region) const {
    while (k < region && t_[k].kind == TokenKind::kDirective) ++k;
    return k < region && t_[k].branch != kTextBranch && IsCaseWord(k) &&
           !GotoLabelAt(k, region);
  }

  bool GotoLabelAt(uint32_t k, uint32_t region) const {
    return t_[k].kind == TokenKind::kIdentifier && Kw(k) == Keyword::kNone &&
           k + 1 < region && Is(k + 1, u':');
  }

  // `again: case 2:`: the label belongs to the case's group.
  bool GotoLabelBeforeCase(uint32_t region) const {
    if (!GotoLabelAt(pos_, region) || pos_ + 2 >= region) return false;
    uint32_t j = pos_ + 2;
    Keyword kw = Kw(j);
    return !Trivia(j) && (kw == Keyword::kCase || kw == Keyword::kDefault) &&
           LabelColon(j, region) != kNoMatch;
  }

  // A waiting directive line or goto label as it stands in a label cell.
  Span LabelSpan(uint32_t k) const {
    return t_[k].kind == TokenKind::kDirective
               ? DirectiveSpan(k)
               : Span{t_[k].begin, t_[k + 1].end};
  }

  // Waiting labels that no case label followed become rows after all.
  void FlushLabels(std::vector<uint32_t>* pending, Node* seq) {
    for (uint32_t k : *pending) {
      if (t_[k].kind == TokenKind::kDirective) {
        DirectiveRow(seq, k);
      } else {
        Text(seq, k, k + 2);
      }
    }
    pending->clear();
  }

  // Whether `level` is past the cap; remembers the deepest level let
  // through and whether the cap cut anything off.
  bool Caps(int level) {
    if (level > cap_) {
      capped_ = true;
      return true;
    }
    deepest_ = std::max(deepest_, level);
    return false;
  }

 public:
  // The least `levels` that gives this very tree, or -1 when the cap cut
  // something off. Valid after Run.
  int LevelsNeeded() const { return capped_ ? -1 : deepest_; }

 private:
  int cap_;
  int deepest_ = 0;
  bool capped_ = false;
  bool whole_body_;
  // Text rows made while this is set have no structure of their own.
  bool raw_ = false;
  struct RawRows {
    explicit RawRows(Parser* p) : parser(p), was(p->raw_) { p->raw_ = true; }
    ~RawRows() { parser->raw_ = was; }
    Parser* parser;
    bool was;
  };
  uint32_t final_brace_;
  uint32_t pos_ = 0;
  StatementTree tree_;
};

}  // namespace

StatementTree ParseBody(std::u16string_view body,
                        const std::vector<Token>& tokens, ParseDepth depth,
                        int* levels_needed) {
  const int cap =
      depth.mode == ParseDepth::Mode::kNested ? std::max(0, depth.levels) : -1;
  Parser parser(body, tokens, cap,
                depth.mode == ParseDepth::Mode::kWholeBodyAsText);
  StatementTree tree = parser.Run();
  if (levels_needed) *levels_needed = parser.LevelsNeeded();
  return tree;
}

}  // namespace qvb
