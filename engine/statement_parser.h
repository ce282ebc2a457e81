// The statement parser's state and steps, shared by the files that hold
// them: parser.cc (statements, loops, directive branches), if_parser.cc
// (ifs and their chains) and switch_parser.cc (case groups). Only the engine's
// parser includes this; the contract for everyone else is engine/parser.h.
#ifndef QVB_ENGINE_STATEMENT_PARSER_H_
#define QVB_ENGINE_STATEMENT_PARSER_H_

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/if_chain.h"
#include "engine/statement.h"
#include "engine/token_view.h"
#include "engine/tokenizer.h"

namespace qvb {

class StatementParser : private TokenView {
 public:
  // cap: statements nested deeper are text rows (-1: every statement).
  StatementParser(std::u16string_view body, const std::vector<Token>& tokens,
                  int cap, bool whole_body)
      : TokenView(body, tokens), cap_(cap), whole_body_(whole_body) {
    final_brace_ = kNoMatch;
    for (size_t k = t_.size(); k-- > 0;) {
      if (Trivia(k)) continue;
      if (Is(k, u'}') && t_[k].match == kNoMatch) final_brace_ = k;
      break;
    }
  }

  StatementTree Run();

 private:
  // A text row of tokens [a, b) in `seq`; none when the range is empty.
  Node* Text(Node* seq, size_t a, size_t b);

  // The trivia at pos_: directive lines as rows, the branches of other
  // streams with their structure when they have one, else as text rows.
  void EmitTrivia(Node* seq, uint32_t end, int depth);

  // One directive line, or one run of another stream, at pos_.
  void EmitOneTrivia(Node* seq, uint32_t end, int depth);

  // The children of `seq` from `first` on came from a branch a compiler
  // would not take: they are shown, but they do not run.
  static void MarkUntaken(Node* seq, size_t first);

  // The directive at k as a row, without the blanks before its LF.
  void DirectiveRow(Node* seq, uint32_t k);

  Span DirectiveSpan(uint32_t k) const;

  // The branch of another stream that starts at pos_, drawn where it
  // stands. The directive just before it knows where it ends; a branch met
  // anywhere else runs to the next token of the stream read.
  void ParseBranch(Node* seq, uint32_t end, int depth);

  // Where the branch of another stream that starts at pos_ ends.
  uint32_t BranchEnd(uint32_t end) const;

  // Text rows for tokens [a, b) with no structure: a row ends after `;`,
  // after a `{` that follows other text, and before a `}` that does; runs of
  // braces share a row. Every directive is a row of its own.
  void SplitRows(Node* seq, uint32_t a, uint32_t b);

  void ParseSequence(Node* seq, uint32_t end, int depth);

  // Parses one statement at pos_ (below `end`) into `seq`. Leaves pos_
  // unmoved only at `}` or at the end.
  void ParseStatement(Node* seq, uint32_t end, int depth);

  // A statement that runs to `;` with brackets balanced, or up to a `}`,
  // a statement keyword or a macro call that starts another statement.
  void ParseSimple(Node* seq, uint32_t end, int depth);

  // The statement of tokens [a, b): a text row, or a kNested node when it
  // holds bodies of their own (FindBodies), each parsed as a diagram.
  void Statement(Node* seq, uint32_t a, uint32_t b, int depth);

  // The `{` of each body of its own in tokens [a, b), in order: a lambda's
  // (`[&](int x) {`, `[] {`, `[=]() mutable -> int {`), the member
  // functions' of a class defined there (`struct Local { int run() {`) and
  // blocks of statements handed as arguments (StatementsArgument).
  // Bodies inside those are left to the parse of their own.
  std::vector<uint32_t> FindBodies(uint32_t a, uint32_t b) const;

  // Whether the `{` at k opens a lambda's body; `openers` maps each closing
  // bracket in [a, k) (at index - a) to its opening one.
  bool LambdaBody(uint32_t k, uint32_t a,
                  const std::vector<uint32_t>& openers) const;

  // Whether the braces at k and m, right after a `(` or `,`, hold
  // statements (a `;` or a statement keyword outside their inner
  // brackets): a block handed to a
  // macro (`EXPECT_DEATH({ f(); return; }, "")`) or a statement
  // expression, never an initialiser.
  bool StatementsArgument(uint32_t k, uint32_t m) const;

  // Whether the `{` at k, inside a class body, opens a member function's
  // body: `name(...) {`, after qualifiers or a constructor's initialisers.
  // `a` is the class body's `{`; `openers` as for LambdaBody, from the
  // statement's first token `start`.
  bool MemberBody(uint32_t k, uint32_t a, uint32_t start,
                  const std::vector<uint32_t>& openers) const;

  // `NAME(args) { ... }` or `NAME { ... }`: drawn like a loop.
  void ParseMacroBlock(Node* seq, uint32_t end, int depth, uint32_t start,
                       uint32_t brace);

  // One statement as a sequence of its own (the body of a compound).
  Node* Body(uint32_t end, int depth);

  // A body that starts inside a conditional (`for (...)` then `#if A`,
  // a statement, `#else`, another, `#endif`) has every branch of it, not
  // just the taken one: the rest of the conditional joins the body when
  // nothing of the stream read stands between.
  void CloseConditionals(Node* body, uint32_t start, uint32_t end, int depth);

  // Index of the first token after trivia from pos_, or end.
  uint32_t PeekPastTrivia(uint32_t end) const;
  // Whether the keyword at `word`, its header read up to pos_, stands
  // alone in its branch: the directive right before it opens a
  // conditional whose next branch begins right after the header (or its
  // brace). Only then may a loop or switch have other headers in the
  // other branches.
  bool UnderAlternatives(uint32_t word, uint32_t end) const;
  // Whether the `try` (or `__try`) at k opens a try block: its compound
  // statement follows. In C, `try` is an ordinary name (`try("x", 1);`).
  bool OpensTryBlock(uint32_t k, uint32_t end) const;

  // Reads the condition of the `if` at k: `(...)`, `constexpr (...)` or
  // `[!] consteval`. On success sets the span shown and the next token.
  bool IfCondition(uint32_t k, uint32_t end, Span* cond, uint32_t* after);

  // The trivia at pos_ (up to the next token of the stream read) as a
  // sequence of its own; null when there is none.
  Node* Gap(uint32_t end, int depth);

  // An `if` with its `else if` arms and final `else`. Directive lines and
  // other branches between one arm and the next (before or after `else`)
  // do not break the chain.
  void ParseIf(Node* seq, uint32_t end, int depth);

  // `if (x == 1) {` under `#ifdef A`, then `#else`, `if (x == 2) {` and
  // `#endif` before one body: the other headers, branches a compiler
  // would not take, join the condition cell (from the `if` on, with their
  // directives), and the body is read once, after them.
  // Returns the body's `{` when it stood before the other headers (the
  // body then starts at `*after`), else kNoMatch.
  uint32_t AlternativeHeaders(uint32_t if_word, uint32_t end, Span* cond,
                              uint32_t* after) const;

  // The directive that opens the conditional of alternative headers, when
  // it stands right before the `if` as the last row of `seq`, moves into
  // the condition cell too, so the cell holds the whole conditional.
  void OpenerJoinsHeaders(Node* seq, uint32_t if_word, uint32_t end,
                          Span* cond);

  // `if (x) FOREACH(a, l) use(a); else ...`: a macro call without `;`
  // that is all of an arm's body (read from `from`) heads the statement
  // after it when an `else` follows that statement, since the `else`
  // proves both are the arm.
  void MacroHeadsArm(Node* body, uint32_t from, uint32_t end, int depth);

  // One past the `;` or the block that ends the statement at k, by
  // brackets alone; `end` when none does.
  uint32_t SimpleStatementEnd(uint32_t k, uint32_t end) const;

  // A chain of three or more arms has the `if` as its header, so its
  // conditions leave the word out even when they start with it
  // (`if constexpr`).
  void AddChain(Node* seq, uint32_t if_word, std::vector<ChainArm>& arms,
                bool final_else);

  // `while (...)`, `for (...)`, and `catch (...)` after a try block.
  bool HeaderWithParens(uint32_t end, Span* header);

  void ParseLoop(Node* seq, uint32_t end, int depth);

  void ParseDo(Node* seq, uint32_t end, int depth);

  void ParseTry(Node* seq, uint32_t end, int depth);

  // The last directive of the conditional chain that k (a directive that
  // starts a branch) belongs to, below `end`.
  uint32_t ChainEnd(uint32_t k, uint32_t end) const;
  // Whether a directive of this stream in [from, word) begins a
  // conditional whose chain ends at `after` or later (past the clause
  // that `word` begins).
  bool OpensAcross(uint32_t from, uint32_t word, uint32_t after,
                   uint32_t end) const;

  // For a do-while whose `while` at `word` (its tail ending at `last`)
  // stands in a conditional whose other branches hold other tails: the
  // directive that opens that conditional, so the tail cell shows every
  // alternative; else `word`.
  uint32_t AlternativeTail(uint32_t word, uint32_t last, uint32_t end) const;

  // A `switch` with a braced body: one group per run of case labels (in
  // switch_parser.cc, with the rest of the case groups' reading).
  void ParseSwitch(Node* seq, uint32_t end, int depth);

  // The last group of `n`, made when there is none yet.
  Group& LastGroup(Node* n);

  // The groups of the switch `n` from pos_ up to `region`. Directive lines
  // and goto labels right before a case label wait in `pending` and join
  // its label cell; a branch a compiler would not take that begins with a
  // case label has groups of its own, so its labels are never statements.
  void CaseGroups(Node* n, uint32_t region, int depth,
                  std::vector<uint32_t>* pending);

  bool IsCaseWord(uint32_t k) const;

  // Whether token k, of whichever stream, starts a case label, or a goto
  // label right before one.
  bool OpensCaseGroup(uint32_t k) const;

  // Whether directive lines from k lead straight to a case label (a goto
  // label before it included).
  bool CaseFollows(uint32_t k, uint32_t region) const;

  bool GotoLabelAt(uint32_t k, uint32_t region) const;

  // `again: case 2:`: the label belongs to the case's group.
  bool GotoLabelBeforeCase(uint32_t region) const;

  // A waiting directive line or goto label as it stands in a label cell.
  Span LabelSpan(uint32_t k) const;

  // Waiting labels that no case label followed become rows after all.
  void FlushLabels(std::vector<uint32_t>* pending, Node* seq);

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
    explicit RawRows(StatementParser* p) : parser(p), was(p->raw_) {
      p->raw_ = true;
    }
    ~RawRows() { parser->raw_ = was; }
    StatementParser* parser;
    bool was;
  };
  uint32_t final_brace_;
  uint32_t pos_ = 0;
  StatementTree tree_;
};

}  // namespace qvb

#endif  // QVB_ENGINE_STATEMENT_PARSER_H_
