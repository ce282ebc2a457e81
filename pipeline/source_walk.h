// A walk over the functions of one source text, for the formats that draw
// pictures: each function's declaration, where its body stands and the
// source line of every byte of its body text.
#ifndef QVB_PIPELINE_SOURCE_WALK_H_
#define QVB_PIPELINE_SOURCE_WALK_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lex/macro_table.h"
#include "pipeline/body_collector.h"

namespace qvb {

struct FoundFunction {
  // As the scanner finds them (ScanResult), pointing into the source: the
  // name as written (empty when the declarator hides it) and the
  // declaration from its first token to the `{`, without the blanks
  // before the brace.
  std::string_view name;
  std::string_view declaration;
  // The body's other headers, in branches a compiler does not take
  // (CollectedBody::alternatives); the body is chosen by their names too.
  std::vector<AlternativeHeader> alternatives;
  // The line (from 1) where the declaration starts, and its byte offset.
  int header_line = 0;
  size_t declaration_begin = 0;
  // The body's closing brace was found.
  bool closed = false;
  // The raw body: bytes [body_begin, body_end) of the source, from the one
  // after the `{` through the `}`, or to the end of the source when the
  // body never closes.
  size_t body_begin = 0;
  size_t body_end = 0;
  // When closed, what a BodyConverter is handed (NormaliseBody of the raw
  // body); empty otherwise.
  std::string body_text;
  // As long as body_text: the line (from 1) of the source that each byte
  // of body_text came from.
  std::vector<int> body_lines;
  // When the walk marks what is not compiled: the ranges [first, second)
  // of body_text in branches known not to be compiled, in order.
  std::vector<std::pair<size_t, size_t>> not_compiled;
};

class FunctionVisitor {
 public:
  virtual ~FunctionVisitor() = default;
  virtual void OnFunction(const FoundFunction& function) = 0;
};

// Tells `visitor` of every function body of `source` that a conversion
// would meet, in source order; with `only_functions` not empty, of the
// chosen ones only (IsChosen). The visitor may throw; the walk then ends.
// How a walk treats the branches of conditionals known not to be compiled
// (ActiveBranches, with `macros`).
struct BranchChoice {
  const MacroTable* macros = nullptr;  // null: as written, nothing known
  // Left out of body_text (body_lines to match); otherwise kept and named
  // in FoundFunction::not_compiled.
  bool drop = false;
};

void WalkSource(std::string_view source,
                const std::vector<std::string>& only_functions,
                FunctionVisitor& visitor, BranchChoice branches = {});

}  // namespace qvb

#endif  // QVB_PIPELINE_SOURCE_WALK_H_
