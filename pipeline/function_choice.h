// Which functions a run over chosen functions takes.
#ifndef QVB_PIPELINE_FUNCTION_CHOICE_H_
#define QVB_PIPELINE_FUNCTION_CHOICE_H_

#include <string>
#include <string_view>
#include <vector>

#include "pipeline/body_collector.h"

namespace qvb {

// True when `wanted` is empty, or when one of its names is `name` as
// written in the declaration or `name`'s last component: "f" chooses A::f
// too, "A::f" only A::f. Empty names in `wanted` choose nothing.
bool IsChosen(const std::vector<std::string>& wanted, std::string_view name);

// True when the body is chosen under its own name or under the name of one
// of its alternative headers.
bool IsChosen(const std::vector<std::string>& wanted, std::string_view name,
              const std::vector<AlternativeHeader>& alternatives);

}  // namespace qvb

#endif  // QVB_PIPELINE_FUNCTION_CHOICE_H_
