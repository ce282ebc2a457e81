// The digraphs of C and C++ (`<%` `%>` for braces, `<:` `:>` for brackets,
// `%:` for `#`). The parser tells blocks by one-unit brackets, so it reads
// a copy of the body in which each digraph is spelt as its bracket and a
// blank; the text of the diagram still comes from the body as written.
#ifndef QVB_ENGINE_DIGRAPHS_H_
#define QVB_ENGINE_DIGRAPHS_H_

#include <string>
#include <string_view>
#include <vector>

#include "engine/tokenizer.h"

namespace qvb {

// `body` with every digraph among `tokens` (Tokenize(body)) rewritten, of
// the same length: `<%` as `{ `, `%>` as ` }`, `<:` as `[ `, `:>` as ` ]`,
// and `%:` first on its line as `# `, so that a span that starts at an
// opening bracket or ends at a closing one covers the whole digraph.
// Literals, comments and directives are left alone. Empty when `body`
// holds no digraph.
std::u16string SpellDigraphsAsBrackets(std::u16string_view body,
                                       const std::vector<Token>& tokens);

}  // namespace qvb

#endif  // QVB_ENGINE_DIGRAPHS_H_
