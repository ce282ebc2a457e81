#include "cli/picture_command.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>  // hardware_concurrency

#include "cli/chosen_functions.h"
#include "cli/file_conversion.h"
#include "cli/private_temp_dir.h"
#include "cli/replacing_file.h"
#include "cli/source_tree.h"
#include "client/soap_client.h"
#include "encoding/utf16_source.h"
#include "picture/html_page.h"
#include "platform/errors.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"
#include "platform/worker_threads.h"

namespace qvb {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDiagramSuffix = ".ns.txt";

void RefuseService(const PictureOptions& options) {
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
  p.width = options.width;
  p.labels = options.labels;
  p.scale = options.scale;
  p.only_functions = options.functions;
  return p;
}

std::string ReadSource(const std::string& path) {
  TextReader reader(OpenFileSource(path));
  std::string source = reader.ReadRest();
  reader.Close();
  return HasUtf16Mark(source) ? Utf16SourceToUtf8(source) : source;
}

// Writes `bytes` as the file `target`, which takes its place only once
// complete.
void WriteWholeFile(const std::string& target, std::string_view bytes) {
  ReplacingFile file(target);
  TextWriter writer(CreateFileSink(file.path(), file.target()));
  writer.Write(bytes);
  writer.Close();
  file.Commit();
}

void MakeFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw IoError("cannot create", folder.string(), error.value());
}

// Writes a file's result: a document as `base` plus its suffix, pictures
// into the folder `base`.
void WriteResult(const PictureResult& result, const PictureOptions& options,
                 const fs::path& base) {
  if (IsPerFunction(options.format)) {
    if (result.files.empty()) return;
    MakeFolder(base);
    for (const PictureFile& f : result.files) {
      WriteWholeFile((base / f.name).string(), f.bytes);
    }
    return;
  }
  MakeFolder(base.parent_path());
  WriteWholeFile(base.string() + std::string(PictureSuffix(options.format)),
                 result.files.at(0).bytes);
}

}  // namespace

void RunPictureCommand(const ConvertOptions& options, std::istream& in,
                       ByteSink& out, ConvertObserver* observer) {
  const PictureOptions picture = PictureOptionsOf(options);
  RefuseService(picture);
  const std::string& input = options.inputs.at(0);
  const bool to_output = !options.output.empty() && options.output != "-";
  if (to_output && input != "-" && SameFile(input, options.output)) {
    throw UsageError("the output " + options.output +
                     " is the input file; choose another name");
  }
  PrivateTempDir temp;
  const std::string path = input == "-" ? SaveStandardInput(in, temp.path())
                                        : SourceToRead(input, temp.path());
  const std::string shown = input == "-" ? "<stdin>" : input;
  const std::string source = ReadSource(path);
  const PictureResult result = DrawPictures(source, shown, picture);
  if (observer) {
    for (int line : result.unclosed_lines) observer->OnBodyNotClosed(line);
  }
  RequireChosenFound(options.functions, result.functions.size(), shown);
  if (to_output && IsPerFunction(picture.format)) {
    const std::string name =
        input == "-" ? "stdin" : fs::path(input).filename().string();
    WriteResult(result, picture, fs::path(options.output) / name);
    return;
  }
  if (to_output) {
    WriteWholeFile(options.output, result.files.at(0).bytes);
    return;
  }
  if (result.files.size() != 1) {
    throw UsageError(std::string(PictureSuffix(picture.format).substr(1)) +
                     " makes one "
                     "picture per function and " +
                     shown + " has " + std::to_string(result.files.size()) +
                     ": give -o FOLDER, or choose one with --function");
  }
  if (observer) observer->OnOutputStarts();
  out.Write(result.files[0].bytes.data(), result.files[0].bytes.size());
}

int RunPictureTreeCommand(const ConvertOptions& options,
                          TreeObserver* observer) {
  const PictureOptions picture = PictureOptionsOf(options);
  RefuseService(picture);
  CheckTreeOutput(options, "pictures");
  MakeFolder(options.output);
  std::vector<std::string> problems;
  const std::vector<TreeFile> files =
      ListSourceTree(options.inputs, options.output, &problems);
  if (observer) observer->OnStart(static_cast<int>(files.size()));

  std::mutex mu;
  int failed = 0, done = 0, functions = 0;
  uint64_t bytes = 0;
  for (const std::string& line : problems) {
    ++failed;
    if (observer) observer->OnProblem(line);
  }
  std::vector<HtmlIndexFile> index(files.size());
  std::atomic<size_t> next{0};
  std::exception_ptr setup_failure;
  auto work = [&] {
    std::optional<PrivateTempDir> temp;
    try {
      temp.emplace();
    } catch (...) {
      std::lock_guard<std::mutex> lock(mu);
      if (!setup_failure) setup_failure = std::current_exception();
      return;
    }
    for (size_t i; (i = next++) < files.size();) {
      const TreeFile& file = files[i];
      std::string base = file.output;
      if (base.ends_with(kDiagramSuffix)) {
        base.resize(base.size() - kDiagramSuffix.size());
      }
      PictureResult result;
      std::string problem;
      size_t size = 0;
      try {
        const std::string source =
            ReadSource(SourceToRead(file.source, temp->path()));
        size = source.size();
        result = DrawPictures(source, file.source, picture);
        WriteResult(result, picture, fs::path(options.output) / base);
      } catch (const std::exception& e) {
        problem = file.source + ": " + e.what();
      }
      index[i] = {file.source,
                  UrlPath(base + std::string(PictureSuffix(picture.format))),
                  result.functions};
      std::lock_guard<std::mutex> lock(mu);
      ++done;
      functions += static_cast<int>(result.functions.size());
      bytes += size;
      if (!problem.empty()) {
        ++failed;
        if (observer) observer->OnProblem(problem);
      }
      if (observer) {
        for (int line : result.unclosed_lines) {
          observer->OnBodyNotClosed(file.source, line);
        }
        observer->OnFileDone(done, functions, bytes);
      }
    }
  };
  const size_t workers = std::max<size_t>(
      1, std::min<size_t>(std::thread::hardware_concurrency(), files.size()));
  RunOnThreads(static_cast<int>(workers), work, [&] { next = files.size(); });
  if (setup_failure) std::rethrow_exception(setup_failure);
  if (picture.format == PictureFormat::kHtml) {
    WriteWholeFile((fs::path(options.output) / "index.html").string(),
                   WriteHtmlIndex(index));
  }
  return failed;
}

}  // namespace qvb
