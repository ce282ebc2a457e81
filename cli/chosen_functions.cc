/*
 * Checks that a run which named particular functions matched at least one of them, and raises an
 * Exception listing every requested name otherwise.
 */
#include "cli/chosen_functions.h"

#include "platform/errors.h"

namespace qvb {

void RequireChosenFound(const std::vector<std::string>& wanted, size_t found,
                        const std::string& shown) {
  if (wanted.empty() || found > 0) return;
  std::string names;
  for (const std::string& f : wanted) {
    names += (names.empty() ? "" : ", ") + f;
  }
  throw Exception(shown + ": no function named " + names);
}

}  // namespace qvb
