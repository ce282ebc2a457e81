// The case groups of a switch: which labels share a cell, where directive
// lines and goto labels before a label go, and branches not taken that
// hold case labels of their own.
#include <cstdint>
#include <vector>

#include "engine/fall_through.h"
#include "engine/statement_parser.h"

namespace qvb {

void StatementParser::ParseSwitch(Node* seq, uint32_t end, int depth) {
  const uint32_t word = pos_;
  Span header;
  // Without a parenthesised header, the `switch` is read as a plain statement.
  if (!HeaderWithParens(end, &header)) return ParseSimple(seq, end, depth);
  // Other headers in the other branches of a conditional join this one's
  // cell, as an if's do.
  const uint32_t headers_end = pos_;
  uint32_t after = pos_;
  // AlternativeHeaders runs only when the switch stands alone in its branch. It may move `after`
  // past the other headers and widen `header`, and it returns the `{` when the block opened before
  // them.
  const uint32_t brace = UnderAlternatives(word, end)
                             ? AlternativeHeaders(word, end, &header, &after)
                             : kNoMatch;
  if (after != headers_end) OpenerJoinsHeaders(seq, word, end, &header);
  // Here the body runs from `after` to that brace's partner, so the groups are read there and pos_
  // resumes one past the partner.
  if (brace != kNoMatch) {  // the block began before the headers
    Node* n = tree_.Make(NodeKind::kMulti);
    n->text = header;
    const uint32_t close = Partner(brace, end);
    pos_ = after;
    std::vector<uint32_t> pending;
    CaseGroups(n, close, depth, &pending);
    FlushLabels(&pending, LastGroup(n).body);
    pos_ = close + 1;
    FinishCaseGroups(s_, n);
    seq->children.push_back(n);
    return;
  }
  pos_ = after;
  // A switch without a braced body, such as `switch (x) case 1: f();`, gets just the one statement
  // after its header as its body.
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
  // With an unmatched `{`, the groups run to `end` and pos_ is left where CaseGroups stopped.
  uint32_t region = close == kNoMatch ? end : close;
  ++pos_;
  std::vector<uint32_t> pending;
  CaseGroups(n, region, depth, &pending);
  FlushLabels(&pending, LastGroup(n).body);
  if (close != kNoMatch) pos_ = close + 1;
  FinishCaseGroups(s_, n);
  seq->children.push_back(n);
}

Group& StatementParser::LastGroup(Node* n) {
  // Statements before the first case label (`switch (x) { int y; case 1: ...`) land in a group
  // with no labels, made here.
  if (n->groups.empty()) {
    n->groups.push_back({{}, tree_.Make(NodeKind::kSequence)});
  }
  return n->groups.back();
}

void StatementParser::CaseGroups(Node* n, uint32_t region, int depth,
                                 std::vector<uint32_t>* pending) {
  while (pos_ < region) {
    // Past the cap, no label starts a group: each statement goes into the last group as
    // ParseStatement makes it at that depth.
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
      // `#ifdef A` followed by `case 1:` waits and joins that label's cell, unless the group's
      // statements left open a conditional that this directive continues.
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
    // A branch of another stream that starts with a case label (or a goto label before one) is
    // read with stream_ switched to it, up to its end. Its labels therefore make groups of their
    // own, and `pending` carries across.
    if (Trivia(pos_) && tk.branch != kTextBranch && OpensCaseGroup(pos_)) {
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
    // For `again: case 2:`, the name and its colon wait together, two tokens at once.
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
      // Waiting directives and goto labels come first in the cell, in the order they were met.
      for (uint32_t k : *pending) labels.push_back(LabelSpan(k));
      pending->clear();
      labels.push_back({t_[pos_].begin, t_[colon].end});
      pos_ = colon + 1;
      continue;
    }
    FlushLabels(pending, LastGroup(n).body);
    // ParseStatement leaves pos_ unmoved at `}`, so a stray one inside the region becomes a text
    // row here, which keeps the loop moving.
    if (Is(pos_, u'}')) {
      Text(LastGroup(n).body, pos_, pos_ + 1);
      ++pos_;
      continue;
    }
    ParseStatement(LastGroup(n).body, region, depth + 1);
  }
}

bool StatementParser::IsCaseWord(uint32_t k) const {
  return t_[k].keyword == Keyword::kCase || t_[k].keyword == Keyword::kDefault;
}

bool StatementParser::OpensCaseGroup(uint32_t k) const {
  if (IsCaseWord(k)) return true;
  // The clamp keeps the index inside the tokens, and the k + 2 test then makes the answer false at
  // the last token. The colon is tested on its text, so this holds for tokens of any stream.
  const Token& colon = t_[k + 1 < t_.size() ? k + 1 : k];
  return t_[k].kind == TokenKind::kIdentifier &&
         t_[k].keyword == Keyword::kNone && k + 2 < t_.size() &&
         colon.end - colon.begin == 1 && s_[colon.begin] == u':' &&
         IsCaseWord(k + 2);
}

bool StatementParser::CaseFollows(uint32_t k, uint32_t region) const {
  while (k < region && t_[k].kind == TokenKind::kDirective) ++k;
  return k < region && t_[k].branch != kTextBranch && OpensCaseGroup(k);
}

bool StatementParser::GotoLabelAt(uint32_t k, uint32_t region) const {
  return t_[k].kind == TokenKind::kIdentifier && Kw(k) == Keyword::kNone &&
         k + 1 < region && Is(k + 1, u':');
}

bool StatementParser::GotoLabelBeforeCase(uint32_t region) const {
  if (!GotoLabelAt(pos_, region) || pos_ + 2 >= region) return false;
  uint32_t j = pos_ + 2;
  Keyword kw = Kw(j);
  // The token after the colon must belong to the stream read and be a case or default word whose
  // own label colon lies inside the region.
  return !Trivia(j) && (kw == Keyword::kCase || kw == Keyword::kDefault) &&
         LabelColon(j, region) != kNoMatch;
}

Span StatementParser::LabelSpan(uint32_t k) const {
  // A goto label spans its name through its colon, the two tokens that CaseGroups stepped over.
  return t_[k].kind == TokenKind::kDirective ? DirectiveSpan(k)
                                             : Span{t_[k].begin, t_[k + 1].end};
}

void StatementParser::FlushLabels(std::vector<uint32_t>* pending, Node* seq) {
  // Labels that no case followed keep their order: directives become rows of their own, and goto
  // labels become two-token text rows.
  for (uint32_t k : *pending) {
    if (t_[k].kind == TokenKind::kDirective) {
      DirectiveRow(seq, k);
    } else {
      Text(seq, k, k + 2);
    }
  }
  pending->clear();
}

}  // namespace qvb
