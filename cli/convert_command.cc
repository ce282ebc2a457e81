/*
 * Drives `vons convert` for one input or for a tree of inputs. RunConvertCommand first checks the
 * output and stages the input in a private temporary folder. It then fills a FileJob and runs
 * ConvertFile with a converter from ChooseConverters. The result goes either into a ReplacingFile,
 * committed only on success, or into a temporary diagram file that is then copied to `out`.
 * ChosenCount sits between the run and the caller's observer, so that RequireChosenFound can tell
 * whether --functions met anything. KnownMacros applies the compilation database's arguments for a
 * path before the command line's; RunTreeCommand passes it per file to RunTreeConversion.
 */
#include "cli/convert_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <thread>

#include "cli/chosen_functions.h"
#include "cli/file_conversion.h"
#include "cli/private_temp_dir.h"
#include "cli/replacing_file.h"
#include "client/soap_body_converter.h"
#include "client/soap_client.h"
#include "encoding/utf16_source.h"
#include "engine/layout.h"
#include "pipeline/engine_body_converter.h"
#include "pipeline/function_places.h"
#include "pipeline/run_state.h"
#include "platform/errors.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"

namespace qvb {
namespace {

// The converters of this run: the service that VONS_SERVICE names, over
// SOAP, or else the engine in this process. A malformed VONS_SERVICE fails
// here, before anything is read or written.
BodyConverterFactory ChooseConverters(int width) {
  // Without VONS_SERVICE, each call of the returned factory makes a fresh in-process engine
  // converter at the requested width.
  if (!ServiceNamedByEnvironment()) {
    return [width] { return std::make_unique<EngineBodyConverter>(width); };
  }
  // The service draws only at kWidthBudget, so any other width is refused rather than silently
  // laid out differently.
  if (width != kWidthBudget) {
    throw UsageError("--width " + std::to_string(width) +
                     " cannot go through the service that VONS_SERVICE "
                     "names, which draws " +
                     std::to_string(kWidthBudget) +
                     " columns; unset VONS_SERVICE to draw here");
  }
  // The client factory is made once, and each converter the returned lambda makes gets its own
  // copy of it.
  ServiceClientFactory clients = CurrentSoapClientFactory(std::nullopt);
  return [clients] { return std::make_unique<SoapBodyConverter>(clients); };
}

// Streams the file to `out` in whatever chunks TextReader's Peek offers, and stops when Peek
// returns an empty view.
void CopyToSink(const std::string& path, bool skip_mark, ByteSink& out) {
  TextReader in(OpenFileSource(path));
  if (skip_mark) {
    std::string_view head = in.Peek();
    // Only a mark in the first three peeked bytes is dropped; if fewer than three bytes come back,
    // the shorter view cannot match.
    if (head.substr(0, 3) == "\xEF\xBB\xBF") in.Skip(3);
  }
  for (std::string_view chunk; !(chunk = in.Peek()).empty();) {
    out.Write(chunk.data(), chunk.size());
    in.Skip(chunk.size());
  }
}

// Counts the chosen functions the run meets, closed or not, and passes
// everything on to the observer of the command.
class ChosenCount : public ConvertObserver {
 public:
  explicit ChosenCount(ConvertObserver* next) : next_(next) {}
  void OnFunctionDone(int functions_done, uint64_t bytes_read) override {
    // A body that never closes counts as well, so a chosen function cut off at the end of the
    // source still counts as met.
    ++count_;
    if (next_) next_->OnFunctionDone(functions_done, bytes_read);
  }
  void OnBodyNotClosed(int header_line) override {
    ++count_;
    if (next_) next_->OnBodyNotClosed(header_line);
  }
  // Not counted: this only tells that the result is about to be written.
  void OnOutputStarts() override {
    if (next_) next_->OnOutputStarts();
  }
  size_t count() const { return count_; }

 private:
  ConvertObserver* next_;
  size_t count_ = 0;
};

// stat follows links, so a link to a folder counts as a folder, and a path that cannot be stat'ed
// is not one.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::shared_ptr<const MacroTable> ActiveOnlyMacros(
    const ConvertOptions& options, const std::string& path) {
  return options.active_only ? KnownMacros(options, path) : nullptr;
}

// The table goes into exactly one of the two fields; the other keeps whatever the caller left in
// it.
void ChooseBranches(const ConvertOptions& options, const std::string& path,
                    PictureOptions& picture) {
  std::shared_ptr<const MacroTable> macros = KnownMacros(options, path);
  if (options.active_only) {
    picture.active_only = std::move(macros);
  } else {
    picture.known_macros = std::move(macros);
  }
}

std::shared_ptr<const MacroTable> KnownMacros(const ConvertOptions& options,
                                              const std::string& path) {
  auto macros = std::make_shared<MacroTable>();
  macros->SetUnlistedUnknown(options.macro_arguments.empty() &&
                             !options.compile_commands);
  // The file's own database arguments go first and the command line's after, in that order.
  if (options.compile_commands) {
    // A file the database does not list gets only the command line's arguments.
    if (const auto own = options.compile_commands->MacrosOf(path)) {
      ApplyMacroArguments(*own, *macros);
    }
  }
  ApplyMacroArguments(options.macro_arguments, *macros);
  return macros;
}

std::string ShownInput(const ConvertOptions& options) {
  if (!options.name_as.empty()) return options.name_as;
  const std::string& input = options.inputs.at(0);
  return input == "-" ? "<stdin>" : input;
}

int DeclarationLineOf(const ConvertOptions& options, const std::string& path,
                      const std::string& shown, int* nth) {
  // Without --line, nothing is read, and 0 means no restriction on the run.
  if (options.line == 0) return 0;
  TextReader reader(OpenFileSource(path));
  // This is a read of its own, apart from the conversion's read; UTF-16 is turned into UTF-8
  // before the functions are listed.
  std::string source = reader.ReadRest();
  reader.Close();
  if (HasUtf16Mark(source)) source = Utf16SourceToUtf8(source);
  const std::optional<FunctionPlace> place =
      FunctionHolding(ListFunctionPlaces(source), options.line, nth);
  if (!place) {
    throw Exception(shown + ": no function at line " +
                    std::to_string(options.line));
  }
  return place->declaration.line;
}

bool IsTreeConversion(const ConvertOptions& options) {
  // Two or more inputs always make a tree, even if all are files; one input makes a tree only when
  // it is a folder, and "-" is never stat'ed.
  return options.inputs.size() > 1 ||
         (options.inputs.size() == 1 && options.inputs[0] != "-" &&
          IsDirectory(options.inputs[0]));
}

void RunConvertCommand(const ConvertOptions& options, std::istream& in,
                       ByteSink& out, ConvertObserver* command_observer) {
  const std::string& input = options.inputs.at(0);
  const std::string shown = ShownInput(options);
  ChosenCount chosen(command_observer);
  // `observer` points at `chosen`, so it is never null below, even when command_observer is.
  ConvertObserver* observer = &chosen;
  const bool to_file = !options.output.empty() && options.output != "-";
  // Checked before the temporary folder or any output exists; SameFile compares device and inode,
  // so other names and links of the input are caught.
  if (to_file && input != "-" && SameFile(input, options.output)) {
    throw UsageError("the output " + options.output +
                     " is the input file; choose another name");
  }
  // `temp` lives until return, and the staged input, any re-encoded copies and the diagram file of
  // a standard-output run are all inside it.
  PrivateTempDir temp;
  FileJob job;
  job.mode = options.mode.value_or(SystemTextMode());
  job.temp_dir = temp.path();
  job.only_functions = options.functions;
  // The macros are looked up under the name messages use for the input.
  job.active_only = ActiveOnlyMacros(options, shown);
  job.chosen_diagrams_only = !to_file;
  // Standard input, pipes and sockets become files in the private folder, because the source is
  // read more than once.
  job.source = input == "-" ? SaveStandardInput(in, temp.path())
                            : SourceToRead(input, temp.path());
  // Reads job.source, the staged copy, so standard input is not consumed a second time.
  job.only_line = DeclarationLineOf(options, job.source, shown);

  const std::unique_ptr<BodyConverter> converter =
      ChooseConverters(options.width)();

  if (to_file) {
    // Writes beside the target; if ConvertFile or RequireChosenFound throws, Commit is never
    // reached and an existing target stays as it was.
    ReplacingFile target(options.output);
    job.diagram_path = target.path();
    job.diagram_name = target.target();
    ConvertFile(job, *converter, observer);
    RequireChosenFound(options.functions, chosen.count(), shown);
    target.Commit();
    return;
  }
  // No separator is added because temp.path() already ends in '/', as FileJob::temp_dir requires.
  job.diagram_path = temp.path() + kDiagramFileName;
  // Only UTF-8 mode writes a byte-order mark, so only then is one stripped on the way to `out`.
  const bool has_mark = job.mode == TextMode::Utf8Mode;
  try {
    ConvertFile(job, *converter, observer);
  } catch (...) {
    // What was converted before the failure still reaches the user; a
    // failure of that copy must not hide the first one.
    try {
      if (observer) observer->OnOutputStarts();
      CopyToSink(job.diagram_path, has_mark, out);
    } catch (...) {
    }
    // Rethrows the conversion's exception, never the copy's.
    throw;
  }
  // The chosen check comes before any byte reaches `out`, so --functions that match nothing write
  // nothing.
  RequireChosenFound(options.functions, chosen.count(), shown);
  if (observer) observer->OnOutputStarts();
  CopyToSink(job.diagram_path, has_mark, out);
}

void CheckTreeOutput(const ConvertOptions& options, std::string_view what) {
  // The checks run in order: output missing, then "-" among the inputs, then an existing
  // non-folder; an output that does not exist yet passes.
  if (options.output.empty() || options.output == "-") {
    throw UsageError(
        "converting several files or a folder needs -o FOLDER for the " +
        std::string(what));
  }
  for (const std::string& input : options.inputs) {
    if (input == "-") {
      throw UsageError("- (standard input) can only be converted alone");
    }
  }
  struct stat st;
  if (::stat(options.output.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    throw UsageError("-o " + options.output +
                     " must be a folder when converting several files or a "
                     "folder");
  }
}

int RunTreeCommand(const ConvertOptions& options, TreeObserver* observer) {
  CheckTreeOutput(options, "diagram files");
  TreeJob job;
  job.paths = options.inputs;
  job.output_dir = options.output;
  job.mode = options.mode.value_or(SystemTextMode());
  job.only_functions = options.functions;
  if (options.active_only) {
    // Captures `options` by reference, so it must not outlive them; it is called once per file, so
    // each file gets its own database entry.
    job.active_only = [&options](const std::string& path) {
      return ActiveOnlyMacros(options, path);
    };
  }

  // hardware_concurrency may return 0; the max keeps at least one worker.
  const int workers =
      static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // ChooseConverters runs once here, so a width or VONS_SERVICE error comes before any file is
  // converted.
  return RunTreeConversion(job, ChooseConverters(options.width), workers,
                           observer);
}

}  // namespace qvb
