// The function body collector: reads one function body up to its matching
// closing brace and normalises it into one line, the text the conversion
// service turns into a diagram.
#ifndef QVB_PIPELINE_BODY_COLLECTOR_H_
#define QVB_PIPELINE_BODY_COLLECTOR_H_

#include <string>
#include <string_view>
#include <vector>

#include "lex/conditional_directive.h"
#include "lex/source_lexer.h"

namespace qvb {

// Another header of the same body, kept in a branch a compiler does not
// take: `#ifdef W` / `int umain(int c) {` / `#else` / `int main(int c) {` /
// `#endif` opens one body under two names.
struct AlternativeHeader {
  std::string_view name;  // as written, pointing into the source
  int line = 0;           // where its declaration starts, from 1
};

// What the body collector met of conditionals while it read a body, for
// the scanner to keep its own record of the conditionals straight.
struct ConditionalsInBody {
  // kElse and kEndif of conditionals opened before the body, in order.
  std::vector<Conditional> outer;
  // Conditionals opened inside the body and still open after it.
  int left_open = 0;
};

struct CollectedBody {
  // The closing brace was found.
  bool closed = false;
  // The body is a function-try-block's: `raw` runs on through its
  // handlers.
  bool function_try = false;
  // When closed: NormaliseBody(raw), or NormaliseFunctionTryBody(raw) for
  // a function-try-block.
  std::string body_text;
  // The bytes read, from the one after the opening brace through the
  // closing brace, or to the end of the source when it never closes.
  std::string_view raw;
  ConditionalsInBody conditionals;
  // When closed: the headers that begin the branches of a conditional
  // opened before the body and continued in it (by `#else` or `#elif`),
  // in order; those whose name the declarator hides are left out.
  std::vector<AlternativeHeader> alternatives;
};

// Expects `source` standing right after the opening brace of a function
// body, and reads on to the brace that closes it; with `function_try`
// (the brace followed the `try` of a function-try-block), on through the
// handlers (`catch (...) { ... }`) that follow it, blanks, line ends and
// comments between. Braces count outside
// literals, comments and directive lines; inside a conditional, only the
// braces of the branch a compiler would take (the first that is not
// `#if 0`) count, so branches that open or close a block differently
// cannot run the body into the rest of the file. When the source ends
// first, the body is not closed and `source` stands at its end.
CollectedBody CollectFunctionBody(SourceLexer& source,
                                  bool function_try = false);

// The body text of `raw` (bytes after the opening brace through the
// closing one): comments dropped (a comment between two names leaves a
// space), every line end a space except the one that ends a directive,
// which is an LF (a directive line ending in a backslash goes on over the
// next line), and the one that cuts a string or character literal short,
// also an LF (so the engine ends the literal there, as the scanner does),
// tabs turned into spaces, runs of spaces outside string and
// character literals shortened to one, and spaces and LFs at the start
// removed. With `origins`, *origins becomes as long as the text, entry i
// the offset in `raw` of the byte that byte i of the text came from: the
// byte itself, the first byte of the line end or comment a space or LF
// stands for, or the backslash of a spliced line.
std::string NormaliseBody(std::string_view raw,
                          std::vector<size_t>* origins = nullptr);

// The body text of a function-try-block whose `raw` runs from the byte
// after the try block's `{` through its last handler's `}`: its try
// statement whole, `try { ` + NormaliseBody(raw) + ` }`, the brace that
// closes it standing for the function's. The words and braces added come,
// in `origins`, from the first and the last byte of `raw`. An empty `raw`
// gives an empty text.
std::string NormaliseFunctionTryBody(std::string_view raw,
                                     std::vector<size_t>* origins = nullptr);

}  // namespace qvb

#endif  // QVB_PIPELINE_BODY_COLLECTOR_H_
