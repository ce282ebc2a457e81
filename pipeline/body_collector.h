// The function body collector: reads one function body up to its matching
// closing brace and normalises it into one line.
#ifndef QVB_PIPELINE_BODY_COLLECTOR_H_
#define QVB_PIPELINE_BODY_COLLECTOR_H_

#include <string>

#include "pipeline/run_state.h"

namespace qvb {

// Expects source_file standing right after the opening brace of a body.
// On success body_text holds the body from the byte after the opening brace
// through the closing `}`, without comments, every line end a space except
// the one that ends a directive (an LF), runs of spaces outside string
// literals shortened to one, and no leading spaces, tabs or LFs; the source
// stands right after the `}`. Bodies of any length are collected whole.
// When the input ends first, writes CR LF "Function Syntax Error" CR LF to
// diagram_file, leaves body_text unchanged and throws Eerror.
// Throws IoError when a read or write fails.
void CollectFunctionBody(RunState& state);

// The three normalisation passes (tabs to spaces, collapse runs of spaces
// outside string literals, strip leading blanks and LFs) on a collected
// body, in place. Exposed for tests.
void NormaliseBody(std::string& body);

}  // namespace qvb

#endif  // QVB_PIPELINE_BODY_COLLECTOR_H_
