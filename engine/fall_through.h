// What a case group's end means for the reader: whether control can run on
// into the next group (the "falls through" note), and whether its final
// `break;` says nothing the row's border does not already say.
#ifndef QVB_ENGINE_FALL_THROUGH_H_
#define QVB_ENGINE_FALL_THROUGH_H_

#include <string_view>

#include "engine/statement.h"

namespace qvb {

// Whether a statement says the fall-through is meant: the attribute in any
// of its spellings, or a statement of one name that is a marker (the
// kernel's `fallthrough;`, FALLTHROUGH, Q_FALLTHROUGH(), ZEND_FALLTHROUGH),
// blanks, underscores and case aside.
bool SaysFallThrough(std::u16string_view statement);

// Whether the directive rows among the first `count` children of `seq`
// leave a conditional open (or go on with one begun before them), so that
// what follows runs only in some builds.
bool LeavesConditionalOpen(std::u16string_view body, const Node* seq,
                           size_t count);

// For the switch `n` (a kMulti whose spans point into `body`): drops the
// `break;` that ends a group's taken statements unless a directive inside
// the group decides whether it runs, and marks each group but the last
// whose taken statements can complete normally and do not say the
// fall-through is meant. Directive rows and nodes marked untaken are not
// statements that run.
void FinishCaseGroups(std::u16string_view body, Node* n);

}  // namespace qvb

#endif  // QVB_ENGINE_FALL_THROUGH_H_
