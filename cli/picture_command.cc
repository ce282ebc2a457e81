/*
 * Turns one source file, or standard input, into pictures drawn in this process. RunPictureCommand
 * builds PictureOptions from the convert options and refuses to run when a service is named. It
 * copies the input into a private temporary folder, reads it as UTF-8, and narrows the functions
 * by line and branch choices. It then picks one of three sinks (a folder per source, a document
 * put in place on Commit, or standard output) and hands it to WritePictures. Problems come back in
 * the PictureReport and reach the observer only after drawing ends; the return value is their
 * count.
 */
#include "cli/picture_command.h"

#include <filesystem>

#include "cli/chosen_functions.h"
#include "cli/file_conversion.h"
#include "cli/picture_output.h"
#include "cli/private_temp_dir.h"
#include "client/soap_client.h"
#include "pipeline/text_mode.h"
#include "platform/errors.h"

namespace qvb {
namespace {

namespace fs = std::filesystem;

// How many of `chosen` get a picture of their own.
size_t Closed(const std::vector<ChosenFunction>& chosen) {
  size_t n = 0;
  // Only entries with closed set are counted: with three functions of which one never closes, this
  // returns 2.
  for (const ChosenFunction& f : chosen) n += f.closed ? 1 : 0;
  return n;
}

}  // namespace

void RefusePictureService(const PictureOptions& options) {
  if (ServiceNamedByEnvironment()) {
    throw UsageError(
        "pictures are drawn in this process, never by the service that "
        "VONS_SERVICE names; unset VONS_SERVICE for --format " +
        std::string(PictureSuffix(options.format).substr(1)));
  }
}

PictureOptions PictureOptionsOf(const ConvertOptions& options) {
  PictureOptions p;
  p.format = *options.picture;
  p.style = options.style;
  p.paper = options.paper;
  p.width = options.width;
  p.labels = options.labels;
  p.scale = options.scale;
  p.only_functions = options.functions;
  return p;
}

int RunPictureCommand(const ConvertOptions& options, std::istream& in,
                      ByteSink& out, ConvertObserver* observer) {
  PictureOptions picture = PictureOptionsOf(options);
  RefusePictureService(picture);
  const std::string& input = options.inputs.at(0);
  // An empty output or "-" means standard output; only a real name is a file or folder target.
  const bool to_output = !options.output.empty() && options.output != "-";
  // Checked before the temporary copy and before any drawing, so a document never replaces the
  // source it reads. Standard input has no file to compare.
  if (to_output && input != "-" && SameFile(input, options.output)) {
    throw UsageError("the output " + options.output +
                     " is the input file; choose another name");
  }
  PrivateTempDir temp;
  // Standard input is saved into the temporary folder so that it is read like any file; `temp`
  // must outlive `path`, as the folder goes with it.
  const std::string path = input == "-" ? SaveStandardInput(in, temp.path())
                                        : SourceToRead(input, temp.path());
  const std::string shown = ShownInput(options);
  const std::string source =
      ReadPictureSource(path, options.mode.value_or(SystemTextMode()));
  // The same call fills only_nth through the pointer, so both values refer to one declaration.
  picture.only_line =
      DeclarationLineOf(options, path, shown, &picture.only_nth);
  ChooseBranches(options, shown, picture);
  // Known before anything is drawn, so that nothing is written in vain.
  std::vector<ChosenFunction> chosen =
      ListChosenFunctions(source, options.functions, picture.only_line);
  // With a line given, only_nth picks one entry: with three listed and only_nth 1, chosen keeps
  // just the second. An only_nth past the end leaves the list whole.
  if (options.line != 0 && picture.only_nth < static_cast<int>(chosen.size())) {
    chosen = {chosen[picture.only_nth]};
  }
  // Throws before any sink exists, so a name that matches nothing creates no file or folder.
  RequireChosenFound(options.functions, chosen.size(), shown);
  PictureReport report;
  if (to_output && IsPerFunction(picture.format)) {
    const std::string name =
        input == "-" ? "stdin" : fs::path(input).filename().string();
    FolderSink folder((fs::path(options.output) / name).string());
    report = WritePictures(source, shown, picture, folder);
  } else if (to_output) {
    DocumentSink document(options.output);
    report = WritePictures(source, shown, picture, document);
    // Reached only if WritePictures returned; if it throws, the DocumentSink's temporary file is
    // removed and the old output stays.
    document.Commit();
  } else {
    // Standard output takes a single file, so a per-function format needs exactly one closed
    // function here.
    if (IsPerFunction(picture.format) && Closed(chosen) != 1) {
      throw UsageError(std::string(PictureSuffix(picture.format).substr(1)) +
                       " makes one picture per function and " + shown +
                       " has " + std::to_string(Closed(chosen)) +
                       ": give -o FOLDER, or choose one with --function");
    }
    // One file to standard output: a picture too tall for one PNG fails
    // instead of coming in parts.
    picture.split = false;
    // The observer hears OnOutputStarts just before the first byte, and never if nothing is
    // written.
    StreamSink stream(out, [observer] {
      if (observer) observer->OnOutputStarts();
    });
    report = WritePictures(source, shown, picture, stream);
  }
  if (observer) {
    for (const ChosenFunction& f : report.chosen) {
      if (!f.closed) observer->OnBodyNotClosed(f.line);
    }
    for (const std::string& failure : report.failures) {
      observer->OnProblem(shown + ": " + failure);
    }
  }
  // Counts failed functions only; unclosed bodies are reported but add nothing.
  return static_cast<int>(report.failures.size());
}

}  // namespace qvb
