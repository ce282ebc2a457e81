// `vons convert`: the same run as the desktop's "C->VoNS" command, for the
// command line.
#ifndef QVB_CLI_CONVERT_COMMAND_H_
#define QVB_CLI_CONVERT_COMMAND_H_

#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "pipeline/run_state.h"

namespace qvb {

struct ConvertOptions {
  // A path, or "-" for standard input.
  std::string input;
  // Where the diagram file goes; empty: `out`, without a byte-order mark.
  std::string output;
  // The text mode; unset: the one the system language gives.
  std::optional<TextMode> mode;
};

// Converts options.input: encoding detection, the GB re-encoding in GbMode
// (its copy in a private temporary folder, removed afterwards), one service
// call per function body through the SOAP client, to the conversion server
// that VONS_SERVICE names or to a service started inside this process.
// With options.output the file is byte for byte what x.ns.txt would be;
// without it the same bytes, less the byte-order mark, go to `out`, also
// when the run fails part way. `in` is read for "-". `observer` (may be
// null) hears of progress. Throws IoError, ServiceError, UsageError.
void RunConvertCommand(const ConvertOptions& options, std::istream& in,
                       std::ostream& out, RunObserver* observer);

}  // namespace qvb

#endif  // QVB_CLI_CONVERT_COMMAND_H_
