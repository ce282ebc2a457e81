// `vons convert`: the same run as the desktop's "C->VoNS" command, for the
// command line.
#ifndef QVB_CLI_CONVERT_COMMAND_H_
#define QVB_CLI_CONVERT_COMMAND_H_

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/compile_commands.h"
#include "cli/tree_conversion.h"
#include "engine/layout.h"
#include "picture/figure.h"
#include "pipeline/picture_conversion.h"
#include "pipeline/run_observer.h"
#include "pipeline/text_mode.h"
#include "platform/byte_stream.h"

namespace qvb {

struct ConvertOptions {
  // Paths of files and folders, or "-" alone for standard input.
  std::vector<std::string> inputs;
  // Where the diagram file goes; empty or "-": standard output, without a
  // byte-order mark. For a tree: the output folder.
  std::string output;
  // The text mode; unset: the one the system locale gives (SystemTextMode).
  std::optional<TextMode> mode;
  // Only the functions of these names are converted (see
  // RunState::only_functions); empty: all.
  std::vector<std::string> functions;
  // When not 0 (one file only), only the function whose declaration or
  // body holds this line (FunctionHolding).
  int line = 0;
  // How messages and documents name the input instead of its path (an
  // editor's unsaved buffer sent as standard input); empty: its path.
  std::string name_as;
  // The layout's column budget, frame included, for text and pictures.
  int width = kWidthBudget;
  // Pictures in place of the diagram file (see RunPictureCommand); unset:
  // text.
  std::optional<PictureFormat> picture;
  IfLabels labels = IfLabels::kLetters;
  PictureStyle style = PictureStyle::kDin;
  Paper paper = Paper::kA4;
  // PDF over a tree: also OUT/all.pdf, every file's diagrams in one.
  bool combined = false;
  double scale = kDefaultPngScale;
  // Bodies drawn with only the branches that are compiled
  // (TextConversionOptions::active_only), as far as ActiveOnlyMacros tells
  // from the two below.
  bool active_only = false;
  // The command line's -D and -U, in order.
  std::vector<MacroArgument> macro_arguments;
  // The build's compilation database, when given: each file's own -D, -U
  // and -include come before the command line's.
  std::shared_ptr<const CompileCommands> compile_commands;
};

// What is known of the macros of the source at `path` (its name, as the
// compilation database names it) before its first line. Without any -D,
// -U or database, names the file does not define are unknown; else not
// defined. Throws IoError for an -include file that cannot be read,
// Exception for a bad -D or -U in the database.
std::shared_ptr<const MacroTable> KnownMacros(const ConvertOptions& options,
                                              const std::string& path);

// The macros bodies are cut down by: KnownMacros with --active-only, else
// null.
std::shared_ptr<const MacroTable> ActiveOnlyMacros(
    const ConvertOptions& options, const std::string& path);

// Sets picture.active_only (with --active-only) or picture.known_macros
// (branches known not to be compiled greyed out) for the source at `path`.
void ChooseBranches(const ConvertOptions& options, const std::string& path,
                    PictureOptions& picture);

// True when `options` convert a tree: several inputs, or a folder.
bool IsTreeConversion(const ConvertOptions& options);

// The declaration line of the function of the source at `path` that holds
// options.line (0 when options.line is 0). Throws Exception "SHOWN: no
// function at line N" when there is none, and IoError.
// `nth` (may be null) is told how many functions before it are declared
// on that line.
int DeclarationLineOf(const ConvertOptions& options, const std::string& path,
                      const std::string& shown, int* nth = nullptr);

// How messages name options.inputs[0]: options.name_as, "<stdin>" for
// "-", else the path.
std::string ShownInput(const ConvertOptions& options);

// Hears of a conversion's progress, and of the moment its result starts to
// go to standard output.
class ConvertObserver : public RunObserver {
 public:
  virtual void OnOutputStarts() {}
  // Something of the run failed and the rest went on: "FILE: reason".
  virtual void OnProblem(const std::string& /*line*/) {}
};

// Converts options.inputs[0], a file or "-": encoding detection, the GB
// re-encoding in GbMode (its copy in a private temporary folder, removed
// afterwards), and each function body drawn by the engine inside this
// process, or, when VONS_SERVICE names a conversion server, by that server
// through the SOAP client.
// - The input is read once: standard input, a pipe or a socket is first
//   copied into the private folder; a device is refused.
// - With an output file, the file is byte for byte what x.ns.txt would be.
//   It is written beside its target and takes its place only when the run
//   succeeds, so a failed run leaves an old file as it was. An output that
//   is the input file itself (the same file by any name) is refused before
//   anything is written.
// - Without one, the same bytes less the byte-order mark go to `out`, also
//   when the run fails part way; with options.functions, only the chosen
//   functions' declarations and diagrams.
// `in` is read for "-". `observer` (may be null) hears of progress.
// Throws UsageError (an output that is the input, a malformed
// VONS_SERVICE), IoError (a write to `out` that fails carries its errno),
// ServiceError, and Exception "FILE: no function named NAME"
// (RequireChosenFound) when options.functions choose nothing, or "FILE: no
// function at line N" when options.line is in none, before anything is
// written.
void RunConvertCommand(const ConvertOptions& options, std::istream& in,
                       ByteSink& out, ConvertObserver* observer);

// Converts the tree that options.inputs name into the folder options.output
// (RunTreeConversion), one worker per core, each body drawn by the engine
// inside this process or by the server that VONS_SERVICE names. Returns the
// number of files that failed. Throws UsageError when there is no output
// folder, when it is a file, or when "-" is among the inputs; IoError when the
// folder cannot be made.
int RunTreeCommand(const ConvertOptions& options, TreeObserver* observer);

// The usage errors of a tree conversion, whose output is `what`: no output
// folder, "-" among the inputs, or an output that is not a folder. Throws
// UsageError.
void CheckTreeOutput(const ConvertOptions& options, std::string_view what);

}  // namespace qvb

#endif  // QVB_CLI_CONVERT_COMMAND_H_
