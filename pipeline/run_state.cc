#include "pipeline/run_state.h"

#include "platform/language_id.h"

namespace qvb {

TextMode TextModeForLocale(uint16_t language_id, bool gb_charset) {
  return language_id == kLangChineseChina && gb_charset ? TextMode::GbMode
                                                        : TextMode::Utf8Mode;
}

TextMode SystemTextMode() {
  return TextModeForLocale(SystemDefaultLangId(), SystemCharsetIsGb());
}

std::string DiagramPath(const RunState& state) {
  if (!state.diagram_path.empty()) return state.diagram_path;
  return state.program_dir + kDiagramFileName;
}

void OpenSourceFile(RunState& state) {
  state.source_file = OpenTextFile(state.source_path);
}

}  // namespace qvb
