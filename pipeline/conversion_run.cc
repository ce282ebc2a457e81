#include "pipeline/conversion_run.h"

#include <string>

#include "pipeline/body_collector.h"
#include "pipeline/diagram_writer.h"
#include "pipeline/source_lexer.h"
#include "pipeline/source_scanner.h"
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
    for (;;) {
      const ScanResult found = scanner.ScanToFunction(lexer, out);
      if (!found.found) break;
      CollectedBody body = CollectFunctionBody(lexer);
      scanner.ResumeAfterBody(body.conditionals);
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
