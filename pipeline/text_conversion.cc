#include "pipeline/text_conversion.h"

#include <memory>
#include <optional>

#include "lex/source_lexer.h"
#include "pipeline/active_branches.h"
#include "pipeline/body_collector.h"
#include "pipeline/diagram_writer.h"
#include "pipeline/function_choice.h"
#include "pipeline/source_scanner.h"
#include "platform/text_writer.h"

namespace qvb {
namespace {

// The caller's sink behind a TextWriter of the run: the caller keeps it
// and decides when it is closed.
class BorrowedSink : public ByteSink {
 public:
  explicit BorrowedSink(ByteSink& sink) : sink_(sink) {}
  void Write(const char* buf, size_t n) override { sink_.Write(buf, n); }
  void Close() override {}
  const std::string& Name() const override { return sink_.Name(); }

 private:
  ByteSink& sink_;
};

// A body that never closes: the error line stands where its diagram would,
// and the body's own text follows, so that nothing of the source is lost.
void WriteUnclosedBody(std::string_view opener, std::string_view raw,
                       TextWriter& out) {
  out.EndLine();
  out.Write("Function Syntax Error");
  out.EndLine();
  out.Write(opener);
  out.WriteLines(raw);
}

}  // namespace

void ConvertText(std::string_view source, const TextConversionOptions& options,
                 BodyConverter& converter, ByteSink& sink,
                 RunObserver* observer) {
  // On a failure the writer's destructor hands on what it holds, so that
  // the sink keeps everything written before it.
  TextWriter out(std::make_unique<BorrowedSink>(sink));
  if (options.text_mode == TextMode::Utf8Mode) out.Write("\xEF\xBB\xBF");
  SourceLexer lexer(source);
  SourceScanner scanner;
  // Only the chosen functions' declarations and diagrams: the text around
  // them goes nowhere.
  const bool only_chosen =
      options.chosen_diagrams_only &&
      (!options.only_functions.empty() || options.only_line != 0);
  TextWriter dropped(NullSink());
  TextWriter& around = only_chosen ? dropped : out;
  int functions_done = 0;
  std::optional<ActiveBranches> branches;
  if (options.active_only) branches.emplace(*options.active_only);
  for (;;) {
    const ScanResult found = scanner.ScanToFunction(lexer, around);
    if (!found.found) break;
    const CollectedBody body = CollectFunctionBody(lexer, found.function_try);
    scanner.ResumeAfterBody(body.conditionals);
    if (!IsChosen(options.only_functions, found.name, body.alternatives) ||
        (options.only_line != 0 && found.header_line != options.only_line)) {
      if (!only_chosen) {
        around.WriteLines(found.header_text);
        around.Write(found.opener);
        around.WriteLines(body.raw);
      }
      continue;
    }
    if (only_chosen) {
      out.WriteLines(found.declaration);
      out.EndLine();
    } else {
      WriteHeaderLine(found, out);
    }
    if (!body.closed) {
      WriteUnclosedBody(found.opener, body.raw, out);
      if (observer) observer->OnBodyNotClosed(found.header_line);
      continue;
    }
    if (branches) {
      const size_t begin = static_cast<size_t>(body.raw.data() - source.data());
      WriteDiagram(
          converter.Convert(branches->Filter(
              source, begin, begin + body.raw.size(), body.body_text, nullptr)),
          options.text_mode, out);
    } else {
      WriteDiagram(converter.Convert(body.body_text), options.text_mode, out);
    }
    ++functions_done;
    if (observer) observer->OnFunctionDone(functions_done, lexer.position());
  }
  out.Close();
}

}  // namespace qvb
