/*
 * Decides whether a function is taken by matching each wanted name against its full name or its
 * last component, and, for a body with alternative headers, against their names too.
 */
#include "pipeline/function_choice.h"

namespace qvb {

bool IsChosen(const std::vector<std::string>& wanted, std::string_view name) {
  if (wanted.empty()) return true;
  // rfind takes the last "::", so "N::A::f" yields "f".
  const size_t scope = name.rfind("::");
  const std::string_view last =
      scope == std::string_view::npos ? name : name.substr(scope + 2);
  for (const std::string& w : wanted) {
    if (!w.empty() && (w == name || w == last)) return true;
  }
  return false;
}

bool IsChosen(const std::vector<std::string>& wanted, std::string_view name,
              const std::vector<AlternativeHeader>& alternatives) {
  if (IsChosen(wanted, name)) return true;
  for (const AlternativeHeader& other : alternatives) {
    if (IsChosen(wanted, other.name)) return true;
  }
  return false;
}

}  // namespace qvb
