#include "pipeline/conversion_run.h"

#include <memory>
#include <string>

#include "pipeline/text_conversion.h"
#include "platform/byte_stream.h"

namespace qvb {
namespace {

// On a failure the files are closed too, so that the diagram file keeps
// what was written and the next run can create it again; a failure of
// those closes must not hide the first one.
void CloseQuietly(RunState& state, ByteSink* diagram) {
  try {
    if (state.source_file) state.source_file->Close();
  } catch (...) {
  }
  try {
    if (diagram) diagram->Close();
  } catch (...) {
  }
}

}  // namespace

void ConvertSource(RunState& state) {
  std::unique_ptr<ByteSink> diagram;
  try {
    diagram = CreateFileSink(DiagramPath(state), state.diagram_name);
    const std::string source = state.source_file->ReadRest();
    TextConversionOptions options;
    options.text_mode = state.text_mode;
    options.only_functions = state.only_functions;
    options.only_line = state.only_line;
    options.chosen_diagrams_only = state.chosen_diagrams_only;
    options.active_only = state.active_only;
    ConvertText(source, options, *state.converter, *diagram, state.observer);
    state.source_file->Close();
    diagram->Close();
  } catch (...) {
    CloseQuietly(state, diagram.get());
    throw;
  }
}

}  // namespace qvb
