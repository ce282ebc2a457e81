// The state of a file-based conversion run, the one the desktop tool keeps
// from one command to the next.
#ifndef QVB_PIPELINE_RUN_STATE_H_
#define QVB_PIPELINE_RUN_STATE_H_

#include <memory>
#include <string>
#include <vector>

#include "lex/macro_table.h"
#include "pipeline/body_converter.h"
#include "pipeline/run_observer.h"
#include "pipeline/text_mode.h"
#include "platform/text_reader.h"

namespace qvb {

inline constexpr char kDiagramFileName[] = "x.ns.txt";

struct RunState {
  TextMode text_mode = TextMode::Utf8Mode;
  // The folder the diagram file and the run's copies of the source (the
  // clipboard's text, the UTF-8 and GBK copies) are written to, with its
  // trailing '/': the window's output folder, or the command line's
  // private temporary folder.
  std::string output_dir;
  // When not empty, the diagram file is written here instead of
  // output_dir + kDiagramFileName (same bytes either way).
  std::string diagram_path;
  // How messages name the diagram file; empty: by its path. A file
  // written beside its target and renamed over it is named as the target.
  std::string diagram_name;
  std::string source_path;
  std::unique_ptr<TextReader> source_file;
  // When not empty, only the functions of these names (IsChosen) are
  // converted; the other bodies keep their text.
  std::vector<std::string> only_functions;
  // When not 0, only the function whose declaration starts on this line.
  int only_line = 0;
  // With only_functions or only_line: the diagram file holds nothing but
  // each chosen function's declaration and diagram.
  bool chosen_diagrams_only = false;
  // As TextConversionOptions::active_only.
  std::shared_ptr<const MacroTable> active_only;
  // Turns each body into its diagram; not owned.
  BodyConverter* converter = nullptr;
  RunObserver* observer = nullptr;
};

// The path the diagram file of this run goes to.
std::string DiagramPath(const RunState& state);

// Binds source_file to source_path and opens it for reading.
// Throws IoError naming the path.
void OpenSourceFile(RunState& state);

}  // namespace qvb

#endif  // QVB_PIPELINE_RUN_STATE_H_
