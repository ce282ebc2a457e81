/*
 * Finds where a run's diagram file goes and opens its source for reading.
 */
#include "pipeline/run_state.h"

namespace qvb {

std::string DiagramPath(const RunState& state) {
  if (!state.diagram_path.empty()) return state.diagram_path;
  // output_dir already ends in '/'.
  return state.output_dir + kDiagramFileName;
}

void OpenSourceFile(RunState& state) {
  state.source_file = OpenTextFile(state.source_path);
}

}  // namespace qvb
