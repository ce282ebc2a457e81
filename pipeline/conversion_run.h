// The conversion run: turns one open source text into the diagram file.
#ifndef QVB_PIPELINE_CONVERSION_RUN_H_
#define QVB_PIPELINE_CONVERSION_RUN_H_

#include "pipeline/run_state.h"

namespace qvb {

// Fills the box tables, creates (or truncates) the diagram file at
// DiagramPath(state) and, in Utf8Mode, writes the byte-order mark EF BB BF.
// Throws IoError naming the path.
void OpenDiagramFile(RunState& state);

// Expects source_file open at its first byte, text_mode and program_dir (or
// diagram_path) set, and new_service_client able to make clients. Reads the
// source once, copies the text outside function bodies and writes each
// body's diagram in its place, one service call per complete body, in
// source order. A body that never closes gets CR LF, "Function Syntax
// Error", CR LF and then its own text (from its `{`, line ends as CR LF)
// in place of a diagram; the observer hears of it and the run goes on.
// With only_functions, a body of another function keeps its own text (from
// its `{`) and costs no call; with chosen_diagrams_only besides, nothing
// is written but each chosen function's declaration, CR LF and diagram.
// Both files are closed and the service state released on every end; a
// failure (IoError, ServiceError, SilentStop) then propagates, and the
// diagram file keeps everything written before it.
void ConvertSource(RunState& state);

}  // namespace qvb

#endif  // QVB_PIPELINE_CONVERSION_RUN_H_
