// `vons list`: where each function of a source file stands, one line per
// function, for editors and scripts.
#ifndef QVB_CLI_LIST_COMMAND_H_
#define QVB_CLI_LIST_COMMAND_H_

#include <ostream>
#include <string>
#include <vector>

#include "platform/byte_stream.h"

namespace qvb {

// Writes to `out`, for each file of `paths` in turn and each function body
// a conversion would meet in it (WalkSource), in source order, the line
// "FILE:LINE: NAME" and LF: FILE as given, LINE where the declaration
// starts, NAME as written (`A::f`, `~A`, `operator<`) or, when the
// declarator hides it, the declaration on one line. A file that cannot be
// read gets "vons: " and the reason on `err` and the others go on.
// Returns the number of files that failed. Throws IoError when a write to
// `out` fails.
int RunListCommand(const std::vector<std::string>& paths, ByteSink& out,
                   std::ostream& err);

// As RunListCommand, but one JSON array (UTF-8, what is not well-formed
// replaced) of an object per function, in order: {"file", "name",
// "line", "column" (where its declaration starts), "body": {"line",
// "column"} (its `{`), "end": {"line", "column"} (its `}`, or the source's
// last byte when it never closes), "closed"}, lines and columns from 1,
// columns in bytes. A file that cannot be read is named on `err` and left
// out.
int RunListJsonCommand(const std::vector<std::string>& paths, ByteSink& out,
                       std::ostream& err);

}  // namespace qvb

#endif  // QVB_CLI_LIST_COMMAND_H_
