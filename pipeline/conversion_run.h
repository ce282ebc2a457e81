// The conversion run of the desktop tool: one open source file into the
// diagram file x.ns.txt.
#ifndef QVB_PIPELINE_CONVERSION_RUN_H_
#define QVB_PIPELINE_CONVERSION_RUN_H_

#include "pipeline/run_state.h"

namespace qvb {

// Expects source_file open at its first byte, text_mode, converter and
// output_dir (or diagram_path) set. Creates (or truncates) the diagram
// file at DiagramPath(state) before anything is read, then reads the
// source once and writes what ConvertText writes of it with
// state.converter, state.only_functions and state.chosen_diagrams_only.
// Both files are closed on every end; a failure (IoError naming the path,
// or whatever the converter throws) then propagates, and the diagram file
// keeps everything written before it.
void ConvertSource(RunState& state);

}  // namespace qvb

#endif  // QVB_PIPELINE_CONVERSION_RUN_H_
