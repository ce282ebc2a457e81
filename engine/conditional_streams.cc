#include "engine/conditional_streams.h"

#include <algorithm>
#include <cstdint>

#include "lex/conditional_directive.h"

namespace qvb {
namespace {

// What a directive does to the streams: ClassifyDirective's reading, with
// `#if 0` and `#elif 0` told apart from the branches a compiler may take.
enum class Edge : uint8_t {
  kNone,
  kOpen,      // #if, #ifdef, #ifndef
  kOpenZero,  // #if 0
  kNext,      // #elif, #else, #elifdef, #elifndef
  kNextZero,  // #elif 0
  kClose,     // #endif
};

Edge Classify(std::u16string_view s, const Token& t) {
  const ConditionalDirective d =
      ClassifyDirective(s.substr(t.begin, t.end - t.begin));
  switch (d.kind) {
    case Conditional::kIf:
      return d.never_taken ? Edge::kOpenZero : Edge::kOpen;
    case Conditional::kElse:
      return d.never_taken ? Edge::kNextZero : Edge::kNext;
    case Conditional::kEndif:
      return Edge::kClose;
    case Conditional::kNone:
      break;
  }
  return Edge::kNone;
}

class StreamAssigner {
 public:
  StreamAssigner(std::u16string_view body, std::vector<Token>& tokens,
                 const std::vector<uint32_t>& directives)
      : s_(body), t_(tokens), directives_(directives) {}

  void Run() {
    Candidates();
    PairAndWeigh();
    if (std::find(balanced_.begin(), balanced_.end(), 0) != balanced_.end()) {
      Settle();
    }
  }

 private:
  // A conditional open at the current token.
  struct Open {
    uint32_t directive;  // the directive that started the current branch
    bool taken;          // a branch so far is the one a compiler takes
    uint16_t outer;      // the stream around the conditional
  };
  // A stream being read, innermost last.
  struct Level {
    uint16_t stream;
    uint32_t base;    // its brackets start here on the shared stack
    uint32_t braces;  // its open braces
  };

  uint16_t NewStream(uint16_t outer) {
    if (outer == kTextBranch || parent_.size() >= kTextBranch) {
      return kTextBranch;
    }
    if (parent_.empty()) parent_.push_back(kMainBranch);
    parent_.push_back(outer);
    return static_cast<uint16_t>(parent_.size() - 1);
  }

  // Gives every branch that a compiler would not take a stream of its own,
  // as if it balanced; PairAndWeigh finds out whether it does.
  void Candidates() {
    std::vector<Open> open;
    uint16_t cur = kMainBranch;
    uint32_t from = 0;  // the first token whose stream is not yet set
    for (uint32_t k : directives_) {
      if (cur != kMainBranch) {
        for (uint32_t j = from; j < k; ++j) t_[j].branch = cur;
      }
      from = k + 1;
      Token& tk = t_[k];
      tk.branch = cur;
      Edge kind = Classify(s_, tk);
      switch (kind) {
        case Edge::kOpen:
        case Edge::kOpenZero: {
          bool take = kind == Edge::kOpen;
          open.push_back({k, take, cur});
          cur = take ? cur : NewStream(cur);
          break;
        }
        case Edge::kNext:
        case Edge::kNextZero: {
          if (open.empty()) {
            // Its #if stands before the body, which began in the branch a
            // compiler takes (`#ifdef W`, `int f() {`, `#else`, `int g()
            // {`, `#endif`): from here on to the #endif is not taken.
            open.push_back({k, true, cur});
            cur = NewStream(cur);
            break;
          }
          Open& o = open.back();
          t_[o.directive].match = k;
          tk.branch = o.outer;
          bool take = !o.taken && kind == Edge::kNext;
          o.taken = o.taken || take;
          o.directive = k;
          cur = take ? o.outer : NewStream(o.outer);
          break;
        }
        case Edge::kClose:
          if (open.empty()) break;
          t_[open.back().directive].match = k;
          tk.branch = open.back().outer;
          cur = tk.branch;
          open.pop_back();
          break;
        case Edge::kNone:
          break;
      }
    }
    if (cur != kMainBranch) {
      for (uint32_t j = from; j < t_.size(); ++j) t_[j].branch = cur;
    }
  }

  // Pairs brackets stream by stream with one shared stack (streams nest as
  // their branches do) and notes each stream whose brackets do not balance.
  // A `}` closes the nearest open `{` of its stream and gives up any ( or [
  // still open inside it; a `)` or `]` never closes a brace, so a missing
  // parenthesis cannot tear a block apart.
  void PairAndWeigh() {
    levels_.push_back({kMainBranch, 0, 0});
    uint8_t main_ok = 1;    // the main stream's balance is never asked
    if (parent_.empty()) {  // no branch but the main stream: the usual case
      Level& l = levels_.back();
      for (uint32_t k = 0; k < t_.size(); ++k) {
        if (t_[k].kind == TokenKind::kPunct) Bracket(k, l, main_ok);
      }
      return;
    }
    balanced_.assign(parent_.size(), 1);
    std::vector<uint8_t> reading(parent_.size(), 0);
    reading[kMainBranch] = 1;
    for (uint32_t k = 0; k < t_.size(); ++k) {
      const Token& tk = t_[k];
      uint16_t b = tk.branch;
      if (b == kTextBranch) continue;
      if (b != levels_.back().stream) {
        if (reading[b]) {
          while (levels_.back().stream != b) {
            reading[levels_.back().stream] = 0;
            Leave();
          }
        } else {
          reading[b] = 1;
          levels_.push_back({b, static_cast<uint32_t>(stack_.size()), 0});
        }
      }
      if (tk.kind == TokenKind::kPunct) {
        Level& l = levels_.back();
        Bracket(k, l, b == kMainBranch ? main_ok : balanced_[b]);
      }
    }
    while (levels_.size() > 1) Leave();
  }

  // Pairs the bracket at k, if it is one, in the stream of `l`; clears `ok`
  // when it does not balance there.
  void Bracket(uint32_t k, Level& l, uint8_t& ok) {
    if (t_[k].end - t_[k].begin != 1) return;
    char16_t c = s_[t_[k].begin];
    if (c == u'(' || c == u'[' || c == u'{') {
      stack_.push_back(k);
      if (c == u'{') ++l.braces;
    } else if (c == u'}') {
      if (l.braces == 0) {
        ok = 0;
        return;
      }
      while (s_[t_[stack_.back()].begin] != u'{') {
        stack_.pop_back();
        ok = 0;
      }
      Pair(stack_.back(), k);
      stack_.pop_back();
      --l.braces;
    } else if (c == u')' || c == u']') {
      char16_t want = c == u')' ? u'(' : u'[';
      if (stack_.size() == l.base) {
        ok = 0;
        return;
      }
      char16_t top = s_[t_[stack_.back()].begin];
      if (top == want) {
        Pair(stack_.back(), k);
        stack_.pop_back();
        return;
      }
      ok = 0;
      if (top != u'{' && stack_.size() >= l.base + 2 &&
          s_[t_[stack_[stack_.size() - 2]].begin] == want) {
        stack_.pop_back();
        Pair(stack_.back(), k);
        stack_.pop_back();
      }
    }
  }

  void Leave() {
    const Level& l = levels_.back();
    if (stack_.size() > l.base) balanced_[l.stream] = 0;
    stack_.resize(l.base);
    levels_.pop_back();
  }

  // A stream keeps its structure only when it and every stream around it
  // balance; the others become text, their brackets unpaired.
  void Settle() {
    std::vector<uint8_t> keep(parent_.size(), 1);
    for (size_t b = 1; b < parent_.size(); ++b) {
      keep[b] = balanced_[b] && keep[parent_[b]];
    }
    for (Token& tk : t_) {
      if (tk.branch == kTextBranch || keep[tk.branch]) continue;
      tk.branch = kTextBranch;
      if (tk.kind != TokenKind::kDirective) tk.match = kNoMatch;
    }
  }

  void Pair(uint32_t open, uint32_t close) {
    t_[open].match = close;
    t_[close].match = open;
  }

  std::u16string_view s_;
  std::vector<Token>& t_;
  const std::vector<uint32_t>& directives_;
  std::vector<uint16_t> parent_;   // by stream; empty while there is one
  std::vector<uint8_t> balanced_;  // by stream
  std::vector<Level> levels_;
  std::vector<uint32_t> stack_;
};

}  // namespace

void AssignStreams(std::u16string_view body, std::vector<Token>& tokens,
                   const std::vector<uint32_t>& directives) {
  StreamAssigner(body, tokens, directives).Run();
}

}  // namespace qvb
