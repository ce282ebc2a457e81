// The keywords the statement parser acts on, and what each one does: one
// table, so that a new construct is one row.
#ifndef QVB_ENGINE_KEYWORDS_H_
#define QVB_ENGINE_KEYWORDS_H_

#include <cstdint>
#include <string_view>

namespace qvb {

// Every other identifier is kNone.
enum class Keyword : uint8_t {
  kNone,
  kIf,
  kElse,
  kWhile,
  kFor,
  kDo,
  kSwitch,
  kCase,
  kDefault,
  kBreak,
  kContinue,
  kReturn,
  kGoto,
  kThrow,
  kTry,
  kCatch,
  kMsTry,      // __try
  kMsExcept,   // __except
  kMsFinally,  // __finally
  kConstexpr,
  kConsteval,
  kCoReturn,
};

// The keyword an identifier spells (as units of the body), or kNone.
Keyword KeywordOf(std::u16string_view word);

// break, continue, return, goto, throw, co_return: the statement leaves
// the flow it stands in.
bool IsJumpKeyword(Keyword k);

// Keywords that can only begin a statement; a simple statement never runs
// across one, which also ends a macro call written without its `;`.
bool StartsStatement(Keyword k);

// Keywords that begin a compound statement.
bool HeadsCompound(Keyword k);

}  // namespace qvb

#endif  // QVB_ENGINE_KEYWORDS_H_
