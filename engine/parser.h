// Statement-level parser: turns the tokens of a body into the tree the
// layout draws. It never looks inside expressions; balanced brackets and a
// handful of keywords are enough, which keeps it robust on macros.
#ifndef QVB_ENGINE_PARSER_H_
#define QVB_ENGINE_PARSER_H_

#include <string_view>
#include <vector>

#include "engine/statement.h"
#include "engine/tokenizer.h"

namespace qvb {

// Deepest statement nesting the parser follows; below it the rest of the
// enclosing block becomes text rows, so no input can exhaust the stack.
inline constexpr int kMaxNesting = 2000;

// How much of a body's structure the parser draws. The engine steps down
// from full structure until the diagram fits its size limit.
struct ParseDepth {
  enum class Mode {
    kNested,            // statements up to `levels` deep get their element
    kStatementsAsText,  // every statement a text row of its own
    kWholeBodyAsText,   // the body as one text, for bodies too big to draw
  };
  Mode mode = Mode::kNested;
  // kNested: statements nested deeper than this come back as text rows of
  // their block (0: only the top level has structure).
  int levels = kMaxNesting;

  static constexpr ParseDepth Nested(int levels) {
    return ParseDepth{Mode::kNested, levels};
  }
  static constexpr ParseDepth StatementsAsText() {
    return ParseDepth{Mode::kStatementsAsText, 0};
  }
  static constexpr ParseDepth WholeBodyAsText() {
    return ParseDepth{Mode::kWholeBodyAsText, 0};
  }
};

// Expects `tokens` from Tokenize(body). Returns a tree whose root is a
// kSequence, as deep as `depth` says. Never fails; every token other than
// block braces, the final `}`, `else`, empty statements, the `if` keyword,
// the parentheses of an `if` condition and the `break;` that closes a case
// ends up in some span of the tree. `levels_needed`, when given, receives
// the least kNested `levels` that gives the same tree (every larger one
// does too), or -1 when `depth` cut some statement off.
StatementTree ParseBody(std::u16string_view body,
                        const std::vector<Token>& tokens, ParseDepth depth,
                        int* levels_needed = nullptr);

}  // namespace qvb

#endif  // QVB_ENGINE_PARSER_H_
