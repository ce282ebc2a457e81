// The check that every command drawing chosen functions shares: naming a
// function that the file does not have is a failure, not an empty result.
#ifndef QVB_CLI_CHOSEN_FUNCTIONS_H_
#define QVB_CLI_CHOSEN_FUNCTIONS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace qvb {

// Does nothing when `wanted` is empty (every function is wanted) or when
// `found` functions of `shown` were chosen; otherwise throws Exception
// "SHOWN: no function named A, B" with every wanted name.
void RequireChosenFound(const std::vector<std::string>& wanted, size_t found,
                        const std::string& shown);

}  // namespace qvb

#endif  // QVB_CLI_CHOSEN_FUNCTIONS_H_
