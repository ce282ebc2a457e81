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

// Expects `tokens` from Tokenize(body). Returns a tree whose root is a
// kSequence. Statements nested deeper than `depth_cap` come back as text
// rows: with -1 every statement, with -2 the whole body as one text. Never
// fails; every token other than block braces, the final `}`, `else`, empty
// statements, the `if` keyword, the parentheses of an `if` condition and the
// `break;` that closes a case ends up in some span of the tree.
StatementTree ParseBody(std::u16string_view body,
                        const std::vector<Token>& tokens, int depth_cap);

}  // namespace qvb

#endif  // QVB_ENGINE_PARSER_H_
