#include "pipeline/conversion_run.h"

#include <string>
#include <string_view>
#include <vector>

#include "pipeline/body_collector.h"
#include "pipeline/diagram_writer.h"
#include "pipeline/source_lexer.h"
#include "pipeline/source_scanner.h"
#include "platform/byte_stream.h"
#include "service/convert_body.h"

namespace qvb {
namespace {

void CloseFiles(RunState& state) {
  if (state.source_file) state.source_file->Close();
  if (state.diagram_file) state.diagram_file->Close();
}

// On a failure the files are closed too, so that the diagram file keeps
// what was written and the next run can create it again; a failure of
// those closes must not hide the first one.
void CloseFilesQuietly(RunState& state) {
  try {
    if (state.source_file) state.source_file->Close();
  } catch (...) {
  }
  try {
    if (state.diagram_file) state.diagram_file->Close();
  } catch (...) {
  }
}

// A body that never closes: the error line stands where its diagram would,
// and the body's own text follows, so that nothing of the source is lost.
void WriteUnclosedBody(std::string_view raw, TextWriter& out) {
  out.EndLine();
  out.Write("Function Syntax Error");
  out.EndLine();
  out.Put('{');
  out.WriteLines(raw);
}

// `wanted` names a function as written in its declaration or by its last
// component: "f" chooses A::f too.
bool Chosen(const std::vector<std::string>& wanted, std::string_view name) {
  if (wanted.empty()) return true;
  const size_t scope = name.rfind("::");
  const std::string_view last =
      scope == std::string_view::npos ? name : name.substr(scope + 2);
  for (const std::string& w : wanted) {
    if (!w.empty() && (w == name || w == last)) return true;
  }
  return false;
}

}  // namespace

void OpenDiagramFile(RunState& state) {
  FillBoxTables(state);
  state.diagram_file = CreateTextFile(DiagramPath(state));
  if (state.text_mode == TextMode::Utf8Mode) {
    state.diagram_file->Write("\xEF\xBB\xBF");
  }
}

void ConvertSource(RunState& state) {
  int functions_done = 0;
  try {
    OpenDiagramFile(state);
    const std::string source = state.source_file->ReadRest();
    SourceLexer lexer(source);
    SourceScanner scanner;
    TextWriter& out = *state.diagram_file;
    // Only the chosen functions' declarations and diagrams: the text
    // around them goes nowhere.
    const bool only_chosen =
        state.chosen_diagrams_only && !state.only_functions.empty();
    TextWriter dropped(NullSink());
    TextWriter& around = only_chosen ? dropped : out;
    for (;;) {
      const ScanResult found = scanner.ScanToFunction(lexer, around);
      if (!found.found) break;
      CollectedBody body = CollectFunctionBody(lexer);
      scanner.ResumeAfterBody(body.conditionals);
      const bool chosen = Chosen(state.only_functions, found.name);
      if (!chosen) {
        if (!only_chosen) {
          around.WriteLines(found.header_text);
          around.Put('{');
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
        WriteUnclosedBody(body.raw, out);
        if (state.observer) state.observer->OnBodyNotClosed(found.header_line);
        continue;
      }
      state.body_text = std::move(body.body_text);
      ConvertBody(state.body_text, state.new_service_client, &state.service,
                  &state.diagram_text);
      WriteDiagram(state);
      ++functions_done;
      if (state.observer) {
        state.observer->OnFunctionDone(functions_done, lexer.position());
      }
    }
    CloseFiles(state);
  } catch (...) {
    CloseFilesQuietly(state);
    state.service.Reset();
    throw;
  }
  state.service.Reset();
}

}  // namespace qvb
