/*
 * Collects each function body of the source and reports it to the visitor, with nothing written
 * anywhere. The scanner writes the text between bodies into a dropping writer. CollectFunctionBody
 * reads each body, and ResumeAfterBody hands its conditionals back before the next scan. For a
 * closed body, `origins` maps each byte of the normalised body text to its offset in the raw body;
 * branch filtering may shrink it, and LinesOfBytes then turns those offsets into source lines.
 */
#include "pipeline/source_walk.h"

#include <optional>

#include "lex/source_lexer.h"
#include "pipeline/active_branches.h"
#include "pipeline/body_collector.h"
#include "pipeline/function_choice.h"
#include "pipeline/source_scanner.h"
#include "platform/byte_stream.h"
#include "platform/text_writer.h"

namespace qvb {
namespace {

// The line (from 1) of each byte of `text`, the first on `first_line`; a
// line end's bytes belong to the line they end.
std::vector<int> LinesOfBytes(std::string_view text, int first_line) {
  std::vector<int> lines(text.size());
  int line = first_line;
  for (size_t i = 0; i < text.size(); ++i) {
    lines[i] = line;
    const bool ends_line =
        text[i] == '\n' ||
        (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    if (ends_line) ++line;
  }
  return lines;
}

}  // namespace

void WalkSource(std::string_view source,
                const std::vector<std::string>& only_functions,
                FunctionVisitor& visitor, BranchChoice choice) {
  std::optional<ActiveBranches> branches;
  if (choice.macros) branches.emplace(*choice.macros);
  SourceLexer lexer(source);
  SourceScanner scanner;
  TextWriter dropped(NullSink());
  for (;;) {
    const ScanResult found = scanner.ScanToFunction(lexer, dropped);
    if (!found.found) break;
    // The lexer stands right after the `{`, on the line of the raw body's first byte, so this line
    // must be read before CollectFunctionBody moves the lexer.
    const int body_line = lexer.line();
    const CollectedBody body = CollectFunctionBody(lexer, found.function_try);
    // Runs for skipped functions too, so the scanner's conditional state stays right for later
    // bodies.
    scanner.ResumeAfterBody(body.conditionals);
    if (!IsChosen(only_functions, found.name, body.alternatives)) continue;

    FoundFunction function;
    function.name = found.name;
    function.declaration = found.declaration;
    function.alternatives = body.alternatives;
    function.header_line = found.header_line;
    // Valid because the declaration and body.raw point into `source`, so the difference is a byte
    // offset.
    function.declaration_begin =
        static_cast<size_t>(found.declaration.data() - source.data());
    function.closed = body.closed;
    function.body_begin = static_cast<size_t>(body.raw.data() - source.data());
    function.body_end = function.body_begin + body.raw.size();
    if (body.closed) {
      // Filled by normalisation with one raw-body offset per byte of body_text.
      std::vector<size_t> origins;
      function.body_text = body.function_try
                               ? NormaliseFunctionTryBody(body.raw, &origins)
                               : NormaliseBody(body.raw, &origins);
      if (branches && choice.drop) {
        std::vector<size_t> kept;
        function.body_text =
            branches->Filter(source, function.body_begin, function.body_end,
                             function.body_text, &kept);
        // Each entry of `kept` is used as an index into `origins`, so afterwards `origins` again
        // holds one raw offset per byte of the filtered body_text.
        for (size_t& k : kept) k = origins[k];
        origins = std::move(kept);
      } else if (branches) {
        branches->Filter(source, function.body_begin, function.body_end,
                         function.body_text, nullptr, &function.not_compiled);
      }
      const std::vector<int> lines = LinesOfBytes(body.raw, body_line);
      function.body_lines.reserve(origins.size());
      for (size_t origin : origins)
        function.body_lines.push_back(lines[origin]);
    }
    visitor.OnFunction(function);
  }
}

}  // namespace qvb
