// Small helpers that run pipeline stages over bytes in memory.
#ifndef QVB_TESTS_PIPELINE_PIPELINE_FIXTURE_H_
#define QVB_TESTS_PIPELINE_PIPELINE_FIXTURE_H_

#include <string>

#include "pipeline/run_state.h"
#include "platform/byte_stream.h"

namespace qvb {

// A run state reading `source` from memory and writing into `*written`.
inline RunState MemoryRun(const std::string& source, std::string* written,
                          TextMode mode = TextMode::Utf8Mode) {
  RunState state;
  state.text_mode = mode;
  state.source_file = std::make_unique<TextReader>(MemorySource(source));
  state.diagram_file = std::make_unique<TextWriter>(MemorySink(written));
  return state;
}

// Everything the state's writer has produced so far.
inline const std::string& Flushed(RunState& state, const std::string& out) {
  state.diagram_file->Flush();
  return out;
}

}  // namespace qvb

#endif  // QVB_TESTS_PIPELINE_PIPELINE_FIXTURE_H_
