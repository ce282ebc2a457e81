// `vons convert --format svg|png|pdf|html|tex`: pictures of the functions
// of one file or a whole tree, drawn by the engine in this process.
#ifndef QVB_CLI_PICTURE_COMMAND_H_
#define QVB_CLI_PICTURE_COMMAND_H_

#include <istream>

#include "cli/convert_command.h"
#include "cli/tree_conversion.h"
#include "platform/byte_stream.h"

namespace qvb {

// Draws options.inputs[0] (a file, or "-" for `in`) in options.picture's
// format:
// - PDF, HTML and LaTeX make one document: to the file options.output
//   (written beside it and renamed into place when complete; the input
//   itself is refused), or to `out` when there is none or it is "-".
// - SVG and PNG make one picture per function: into the folder
//   options.output, below a folder named after the source file
//   (`OUT/queue.c/queue_pop.svg`); without one, the only picture goes to
//   `out`.
// `observer` (may be null) hears of bodies that never close.
// Throws UsageError (VONS_SERVICE set: pictures are drawn only here; SVG or
// PNG of several functions without a folder), Exception when
// options.functions choose no function of the file ("FILE: no function
// named NAME"), IoError.
void RunPictureCommand(const ConvertOptions& options, std::istream& in,
                       ByteSink& out, ConvertObserver* observer);

// Draws every file that the tree of options.inputs lists (ListSourceTree)
// into the folder options.output: `D/a/b.c` as `OUT/a/b.c.pdf` (or .html,
// .tex) or as pictures in `OUT/a/b.c/`, one worker per core; for HTML also
// `OUT/index.html`, listing every file and function. A file that fails is
// reported to `observer` and the others go on. Returns the number of files
// that failed. Throws UsageError as RunTreeCommand does, and when
// VONS_SERVICE is set.
int RunPictureTreeCommand(const ConvertOptions& options,
                          TreeObserver* observer);

}  // namespace qvb

#endif  // QVB_CLI_PICTURE_COMMAND_H_
