// The branches of a source's conditionals that a compiler takes, as far as
// the macros known can tell, for drawing a body with only the code that is
// compiled: `#if 0` and its kin, and every branch the command line's -D and
// -U and the file's own #define and #undef decide.
//
// A conditional is decided when its branches' conditions are known up to
// the one taken; its directives and the branches not taken are left out
// of the body, so the taken branch is drawn with its full structure, as if
// the directives were not there. A conditional whose first condition is
// undetermined is left as written, every branch with its directive; one
// that becomes undetermined at an #elif keeps that #elif as an #if and
// what follows it. A #define or #undef under an undetermined condition
// makes its macro unknown (MacroTable::MakeUnknown). No #include is
// followed.
#ifndef QVB_PIPELINE_ACTIVE_BRANCHES_H_
#define QVB_PIPELINE_ACTIVE_BRANCHES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lex/macro_table.h"

namespace qvb {

class ActiveBranches {
 public:
  // `macros`: what the command line defines before the first line.
  explicit ActiveBranches(MacroTable macros);

  // Reads the directives of `source` from where the last call left off
  // (its start, at first) up to `body_begin`, the first byte of a body's
  // raw text [body_begin, body_end). Then returns `body_text`, which a
  // BodyConverter would be handed for that body (NormaliseBody or
  // NormaliseFunctionTryBody of the raw text), with only what is compiled,
  // and goes on from `body_end`. A body's last closing brace is always
  // kept. When `origins` is not null it gets, for each byte returned, the
  // offset in `body_text` it came from. Calls must come in source order;
  // bodies left out between calls are read as source.
  // When `not_compiled` is not null it gets the ranges [first, second) of
  // `body_text` left out as code that is not compiled (not the directives
  // left out with them), in order.
  std::string Filter(
      std::string_view source, size_t body_begin, size_t body_end,
      std::string_view body_text, std::vector<size_t>* origins,
      std::vector<std::pair<size_t, size_t>>* not_compiled = nullptr);

  // Reads every directive of `text`, a whole file such as a header the
  // build includes first, from its start: after it, macros() holds what
  // its compiled #define and #undef lines left.
  void ReadFile(std::string_view text);
  const MacroTable& macros() const { return macros_; }

 private:
  enum class FrameKind {
    kInert,         // inside code that is not compiled: all of it goes
    kUndetermined,  // kept as written
    kDecided,       // its taken branch stays, without the directives
  };
  struct Frame {
    FrameKind kind;
    bool taking = false;  // kDecided: the present branch is compiled
    bool taken = false;   // kDecided: some branch was compiled already
  };
  // What happens to a directive.
  enum class Verdict { kDrop, kKeep, kKeepAsIf };

  void ReadSource(std::string_view source, size_t end);
  // Applies `directive` to the frames and the macros, then Recount().
  Verdict Directive(std::string_view directive);
  Verdict ApplyDirective(std::string_view directive);
  // Sets dropped_ and uncertain_ from frames_, which only directives
  // change: the tokens between them ask these once each.
  void Recount();

  MacroTable macros_;
  std::vector<Frame> frames_;
  bool dropped_ = false;    // the code at the present point is left out
  bool uncertain_ = false;  // an enclosing conditional is undetermined
  size_t position_ = 0;
  bool line_has_code_ = false;
};

}  // namespace qvb

#endif  // QVB_PIPELINE_ACTIVE_BRANCHES_H_
