// `vons convert --format svg|png|pdf|html|tex`: pictures of the functions
// of one file or a whole tree, drawn by the engine in this process.
#ifndef QVB_CLI_PICTURE_COMMAND_H_
#define QVB_CLI_PICTURE_COMMAND_H_

#include <istream>

#include "cli/convert_command.h"
#include "cli/tree_conversion.h"
#include "pipeline/picture_options.h"
#include "platform/byte_stream.h"

namespace qvb {

// The picture options that `options` ask for.
PictureOptions PictureOptionsOf(const ConvertOptions& options);

// Throws UsageError when VONS_SERVICE is set: pictures are drawn in this
// process only.
void RefusePictureService(const PictureOptions& options);

// Draws options.inputs[0] (a file, or "-" for `in`) in options.picture's
// format (WritePictures):
// - PDF, HTML and LaTeX make one document: to the file options.output
//   (written beside it and renamed into place when complete; the input
//   itself is refused), or to `out` when there is none or it is "-".
// - SVG and PNG make one picture per function (a tall one in parts): into
//   the folder options.output, below a folder named after the source file
//   (`OUT/queue.c/queue_pop.svg`); without one, the only picture goes to
//   `out`, whole.
// Each file is written as soon as it is drawn. A function whose picture
// fails costs no other: `observer` (may be null) hears of it as "FILE:
// FUNCTION: reason" (OnProblem), and of bodies that never close. Returns
// the number of functions that failed.
// Throws UsageError (VONS_SERVICE set: pictures are drawn only here; SVG or
// PNG of several functions without a folder), Exception when
// options.functions choose no function of the file ("FILE: no function
// named NAME", before anything is written), IoError.
int RunPictureCommand(const ConvertOptions& options, std::istream& in,
                      ByteSink& out, ConvertObserver* observer);

// Draws every file that the tree of options.inputs lists (ListSourceTree)
// into the folder options.output, one worker per core: `D/a/b.c` as
// `OUT/a/b.c.pdf` (or .html, .tex) or as pictures in `OUT/a/b.c/`; for
// PDF with options.combined also `OUT/all.pdf`, every file's diagrams in
// one document with a bookmark per file and function; for HTML also
// `OUT/index.html`, listing every file and function. A document that would
// take either name is named `NAME.source.SUFFIX`. A file or a function that
// fails is reported to `observer` ("FILE: reason", "FILE: FUNCTION: reason")
// and the others go on. Returns the number of files that failed or had a
// function fail. Throws UsageError as RunTreeCommand does, and when
// VONS_SERVICE is set; Exception when options.functions choose nothing in any
// file.
int RunPictureTreeCommand(const ConvertOptions& options,
                          TreeObserver* observer);

}  // namespace qvb

#endif  // QVB_CLI_PICTURE_COMMAND_H_
