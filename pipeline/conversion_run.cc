#include "pipeline/conversion_run.h"

#include "pipeline/body_collector.h"
#include "pipeline/diagram_writer.h"
#include "pipeline/eerror.h"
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
    state.at_end = false;
    do {
      try {
        ScanToFunction(state);
        if (!state.at_end) {
          CollectFunctionBody(state);
          ConvertBody(state.body_text, state.new_service_client,
                      &state.service, &state.diagram_text);
          WriteDiagram(state);
          ++functions_done;
          if (state.observer) {
            state.observer->OnFunctionDone(functions_done,
                                           state.source_file->Position());
          }
        }
      } catch (const Eerror&) {
        // The collector has written the syntax-error line; the next scan
        // meets the end of the input.
      }
    } while (!state.at_end);
    CloseFiles(state);
  } catch (...) {
    CloseFilesQuietly(state);
    state.service.Reset();
    throw;
  }
  state.service.Reset();
}

}  // namespace qvb
