// Splits the tokens of a body into streams by the branches of its
// conditionals (see Token::branch) and pairs brackets within each stream,
// so that every branch that balances on its own can be drawn with its
// structure while the branch a compiler would take still shapes the code
// around it.
#ifndef QVB_ENGINE_CONDITIONAL_STREAMS_H_
#define QVB_ENGINE_CONDITIONAL_STREAMS_H_

#include <string_view>
#include <vector>

#include "engine/tokenizer.h"

namespace qvb {

// Expects the tokens of `body` in order with begin, end, kind and keyword
// set, branch kMainBranch and match kNoMatch, and `directives` the indexes
// of the directive tokens in order. Sets branch and match of every token
// as Token describes. Linear in the number of tokens; any order of
// directives is accepted (an #endif without its #if is an ordinary
// directive; an #else or #elif without it starts a branch not taken of a
// conditional that began before the body).
void AssignStreams(std::u16string_view body, std::vector<Token>& tokens,
                   const std::vector<uint32_t>& directives);

}  // namespace qvb

#endif  // QVB_ENGINE_CONDITIONAL_STREAMS_H_
