// The source scanner: copies the text outside function bodies to the
// diagram file and stops at the opening brace of the next function body,
// wherever a compiler would see one: at file scope, inside namespaces and
// linkage blocks, and inside class bodies, at any depth.
#ifndef QVB_PIPELINE_SOURCE_SCANNER_H_
#define QVB_PIPELINE_SOURCE_SCANNER_H_

#include <optional>
#include <string_view>
#include <vector>

#include "lex/conditional_directive.h"
#include "lex/source_lexer.h"
#include "pipeline/body_collector.h"
#include "pipeline/declaration_head.h"
#include "platform/text_writer.h"

namespace qvb {

struct ScanResult {
  // A function body opens; false: the source is used up.
  bool found = false;
  // The line where the function's declaration starts.
  int header_line = 0;
  // The header line: what stands before the `{` on its line since the
  // last line end or comment, blanks included; and whether that line began
  // right after a comment, which the diagram file then holds unended.
  std::string_view header_text;
  bool header_after_comment = false;
  // The function's name as written (`f`, `A::f`, `operator<`), empty when
  // the declarator hides it; and the declaration from its first token to
  // the `{`, without the blanks before the brace. Both point into the
  // source text.
  std::string_view name;
  std::string_view declaration;
  // The body's opening brace as written: `{`, or the digraph `<%`; it
  // ends at the read position.
  std::string_view opener;
  // The brace opens a function-try-block's body (the `try` stands before
  // it, in the declaration): the body collector reads its handlers too.
  bool function_try = false;
};

// Reads one source text from start to end, between the function bodies
// that the body collector reads. It keeps what it knows of the scopes and
// conditionals around it from one call to the next.
class SourceScanner {
 public:
  // Copies what `source` holds from its read position to `out`, every line
  // end as CR LF and every other byte unchanged, and returns either:
  // - found: right after the `{` of a function body, with everything before
  //   the header line written; the header line is the caller's to write
  //   (WriteHeaderLine), or to keep as it stands.
  // - not found: at the end of `source`, with all of it written.
  // Throws IoError when a write fails.
  ScanResult ScanToFunction(SourceLexer& source, TextWriter& out);

  // Tells the scanner, before the next call, what the body collector met
  // of the conditionals around the body it read.
  void ResumeAfterBody(const ConditionalsInBody& conditionals);

 private:
  // A parenthesis or bracket group open at scope level.
  struct Group {
    int depth = 0;   // open ( and [
    int braces = 0;  // open { inside the group
    HeadToken::Kind kind = HeadToken::kParens;
    bool names_only = true;
    bool expect_name = true;
    bool empty = true;
    bool pointer = false;  // a `*` or `&` at its own level
    bool nested = false;   // a parenthesis inside
    int line = 0;
    size_t begin = 0;
  };
  struct Scope {
    bool is_class = false;
    DeclarationHead outer;  // a class body's declaration goes on after it
  };
  // Everything a conditional's branches begin from and end with.
  struct Context {
    std::vector<Scope> scopes;
    DeclarationHead head;
    Group group;
    int skip_depth = 0;  // open braces of a group that holds no body
  };
  // An open #if: each branch is read from the state at the #if, and the
  // text after #endif goes on from where the branch a compiler would take
  // (the first one that is not `#if 0`) ended.
  struct Frame {
    Context at_if;
    std::optional<Context> taken_end;
    bool in_taken = false;
    bool taken_seen = false;
  };

  void Feed(const HeadToken& token);
  // `run` starts at `offset` in the source.
  void FeedCode(std::string_view run, int line, size_t offset);
  void CloseGroup(size_t end);
  // True when the `{` opens a function body.
  bool OpenBrace();
  void CloseBrace(int line, size_t offset);
  void Directive(std::string_view text);

  // Each open conditional holds copies of the context; real code nests a
  // handful, and deeper ones are read as if their directives were absent.
  static constexpr size_t kMaxFrames = 64;

  Context ctx_;
  std::vector<Frame> frames_;
  int untracked_ = 0;  // conditionals open beyond kMaxFrames
};

// Writes the header line of a body to be replaced by its diagram: without
// its trailing blanks and the `{`, then CR LF; a header line of blanks
// writes nothing, or only the CR LF when a comment on the brace's line is
// still unended in `out`. Throws IoError when a write fails.
void WriteHeaderLine(const ScanResult& found, TextWriter& out);

}  // namespace qvb

#endif  // QVB_PIPELINE_SOURCE_SCANNER_H_
