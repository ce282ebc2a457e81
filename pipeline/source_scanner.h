// The source scanner: copies the text outside function bodies to the
// diagram file and stops at the opening brace of the next function body.
#ifndef QVB_PIPELINE_SOURCE_SCANNER_H_
#define QVB_PIPELINE_SOURCE_SCANNER_H_

#include "pipeline/run_state.h"

namespace qvb {

// Expects source_file open for reading, diagram_file open for writing and
// at_end clear. Returns either right after the opening `{` of a function
// body (at_end clear, everything before it written, the header line without
// its trailing blanks and the brace), or at the end of the input with
// at_end set and every byte read written. A function body is a `{` outside
// parentheses after a `)` that closed an outermost parenthesis at brace
// depth 0, with no `;`, `=` or further `(` in between. Comments and
// directives are copied whole. Lines of any length are copied whole.
// Throws IoError.
void ScanToFunction(RunState& state);

}  // namespace qvb

#endif  // QVB_PIPELINE_SOURCE_SCANNER_H_
