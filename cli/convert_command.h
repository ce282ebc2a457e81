// `vons convert`: the same run as the desktop's "C->VoNS" command, for the
// command line.
#ifndef QVB_CLI_CONVERT_COMMAND_H_
#define QVB_CLI_CONVERT_COMMAND_H_

#include <istream>
#include <optional>
#include <string>

#include "pipeline/run_state.h"
#include "platform/byte_stream.h"

namespace qvb {

struct ConvertOptions {
  // A path, or "-" for standard input.
  std::string input;
  // Where the diagram file goes; empty or "-": standard output, without a
  // byte-order mark.
  std::string output;
  // The text mode; unset: the one the system language gives.
  std::optional<TextMode> mode;
};

// Hears of a conversion's progress, and of the moment its result starts to
// go to standard output.
class ConvertObserver : public RunObserver {
 public:
  virtual void OnOutputStarts() {}
};

// Converts options.input: encoding detection, the GB re-encoding in GbMode
// (its copy in a private temporary folder, removed afterwards), one service
// call per function body through the SOAP client, to the conversion server
// that VONS_SERVICE names or to a service started inside this process.
// - The input is read once: standard input, a pipe or a socket is first
//   copied into the private folder; a device is refused.
// - With an output file, the file is byte for byte what x.ns.txt would be.
//   It is written beside its target and takes its place only when the run
//   succeeds, so a failed run leaves an old file as it was. An output that
//   is the input file itself (the same file by any name) is refused before
//   anything is written.
// - Without one, the same bytes less the byte-order mark go to `out`, also
//   when the run fails part way.
// `in` is read for "-". `observer` (may be null) hears of progress.
// Throws UsageError (an output that is the input), IoError (a write to
// `out` that fails carries its errno), ServiceError.
void RunConvertCommand(const ConvertOptions& options, std::istream& in,
                       ByteSink& out, ConvertObserver* observer);

}  // namespace qvb

#endif  // QVB_CLI_CONVERT_COMMAND_H_
