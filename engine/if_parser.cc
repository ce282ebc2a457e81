// The if statement: its condition (`constexpr`, `consteval`, alternative
// headers under a conditional), its arms and else-if chains, and macros
// that head an arm.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/if_chain.h"
#include "engine/statement_parser.h"

namespace qvb {

bool StatementParser::IfCondition(uint32_t k, uint32_t end, Span* cond,
                                  uint32_t* after) {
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

bool StatementParser::OpensAcross(uint32_t from, uint32_t word, uint32_t after,
                                  uint32_t end) const {
  for (uint32_t k = from; k < word; ++k) {
    if (t_[k].kind == TokenKind::kDirective && t_[k].branch == stream_ &&
        ChainEnd(k, end) >= after) {
      return true;
    }
  }
  return false;
}

Node* StatementParser::Gap(uint32_t end, int depth) {
  if (pos_ >= end || !Trivia(pos_)) return nullptr;
  Node* gap = tree_.Make(NodeKind::kSequence);
  EmitTrivia(gap, end, depth);
  return gap;
}

void StatementParser::ParseIf(Node* seq, uint32_t end, int depth) {
  std::vector<ChainArm> arms;
  const uint32_t if_word = pos_;
  Span cond;
  uint32_t after;
  if (!IfCondition(pos_, end, &cond, &after)) {
    return ParseSimple(seq, end, depth);
  }
  const uint32_t headers_end = after;
  uint32_t brace = AlternativeHeaders(if_word, end, &cond, &after);
  if (after != headers_end) OpenerJoinsHeaders(seq, if_word, end, &cond);
  arms.push_back({cond});
  for (;;) {
    pos_ = after;
    if (brace != kNoMatch) {  // the body's block began before the headers
      uint32_t close = Partner(brace, end);
      arms.back().body = tree_.Make(NodeKind::kSequence);
      ParseSequence(arms.back().body, close, depth + 2);
      pos_ = close + 1;
      brace = kNoMatch;
    } else {
      arms.back().body = Body(end, depth);
    }
    MacroHeadsArm(arms.back().body, after, end, depth);
    uint32_t j = PeekPastTrivia(end);
    if (j >= end || Kw(j) != Keyword::kElse) break;
    const uint32_t gap_start = pos_;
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
    const bool across = before && OpensAcross(gap_start, j, pos_, end);
    CloseConditionals(body, start, end, depth + 1);
    if (across) {
      // The else clause stands under a conditional that opens before its
      // `else` and closes after it: the directives go with the clause, in
      // its column, and not at the end of the branch before it.
      body->children.insert(body->children.begin(), before->children.begin(),
                            before->children.end());
      before = nullptr;
      CloseConditionals(body, gap_start, end, depth + 1);
    }
    arms.push_back({else_word, body, before, gap});
    return AddChain(seq, if_word, arms, true);
  }
  AddChain(seq, if_word, arms, false);
}

void StatementParser::OpenerJoinsHeaders(Node* seq, uint32_t if_word,
                                         uint32_t end, Span* cond) {
  if (if_word == 0 || seq->children.empty()) return;
  const uint32_t d = if_word - 1;
  Node* last = seq->children.back();
  if (t_[d].kind != TokenKind::kDirective || !last->is_directive ||
      last->text.begin != t_[d].begin || ChainEnd(d, end) <= if_word) {
    return;
  }
  seq->children.pop_back();
  cond->begin = t_[d].begin;
}

uint32_t StatementParser::AlternativeHeaders(uint32_t if_word, uint32_t end,
                                             Span* cond,
                                             uint32_t* after) const {
  // The body's brace stands before the other headers or after them.
  uint32_t brace = *after < end && Is(*after, u'{') ? *after : kNoMatch;
  uint32_t d = brace == kNoMatch ? *after : brace + 1;
  if (d >= end || t_[d].kind != TokenKind::kDirective ||
      t_[d].branch != stream_ || t_[d].match == kNoMatch) {
    return kNoMatch;
  }
  uint32_t f = ChainEnd(d, end);
  if (f <= d || f + 1 >= end) return kNoMatch;
  if (brace == kNoMatch ? !Is(f + 1, u'{') : Partner(brace, end) == kNoMatch) {
    return kNoMatch;
  }
  for (uint32_t k = d + 1; k < f; ++k) {
    if (!Trivia(k)) return kNoMatch;
  }
  *cond = {t_[if_word].begin, DirectiveSpan(f).end};
  *after = f + 1;
  return brace;
}

void StatementParser::MacroHeadsArm(Node* body, uint32_t from, uint32_t end,
                                    int depth) {
  if (body->children.size() != 1) return;
  Node* only = body->children[0];
  uint32_t a = from;
  while (a < pos_ && Trivia(a)) ++a;
  if (only->kind != NodeKind::kText || only->is_directive ||
      !IsMacroCall(a, pos_)) {
    return;
  }
  // The else after the next statement is looked for in the tokens, not by
  // parsing twice, which nested arms would make exponential; an `if` there
  // would take that else itself.
  uint32_t j = PeekPastTrivia(end);
  if (j >= end || Kw(j) == Keyword::kElse || Kw(j) == Keyword::kIf ||
      Is(j, u'}')) {
    return;
  }
  uint32_t k = SimpleStatementEnd(j, end);
  while (k < end && Trivia(k)) ++k;
  if (k >= end || Kw(k) != Keyword::kElse) return;
  Node* next = tree_.Make(NodeKind::kSequence);
  ParseStatement(next, end, depth + 2);
  Node* headed = tree_.Make(NodeKind::kHeaded);
  headed->text = only->text;
  headed->children.push_back(next);
  body->children[0] = headed;
}

uint32_t StatementParser::SimpleStatementEnd(uint32_t k, uint32_t end) const {
  while (k < end) {
    if (Trivia(k)) {
      ++k;
    } else if (Is(k, u';')) {
      return k + 1;
    } else if (Is(k, u'{') || Is(k, u'(') || Is(k, u'[')) {
      uint32_t m = Partner(k, end);
      if (m == kNoMatch) return end;
      if (Is(k, u'{')) return m + 1;
      k = m + 1;
    } else if (Is(k, u'}')) {
      return end;
    } else {
      ++k;
    }
  }
  return end;
}

void StatementParser::AddChain(Node* seq, uint32_t if_word,
                               std::vector<ChainArm>& arms, bool final_else) {
  Span first_if = {t_[if_word].begin, t_[if_word].end};
  if (arms.size() >= 3 && arms[0].label.begin < first_if.begin) {
    // The chain's header is its `if`: an opener that joined the first
    // condition goes back to the row it had before it.
    DirectiveRow(seq, if_word - 1);
    arms[0].label.begin = first_if.begin;
  }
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

}  // namespace qvb
