/*
 * Draws every file of a source tree on worker threads. RunPictureTreeCommand lists the tree and
 * sets up a TreeRun. Each worker claims the next file index from an atomic counter and calls One,
 * which reads the file, draws it through Draw into a folder or a document, and reports through
 * Finished. TreeRun holds the state the workers share, guarded by its mutex: the tallies, the HTML
 * index entries and the optional combined PDF. Only after every thread ends are the combined PDF
 * finished and the index written, as both need every file's entry.
 */
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>  // hardware_concurrency

#include "cli/chosen_functions.h"
#include "cli/combined_pdf.h"
#include "cli/file_conversion.h"
#include "cli/picture_command.h"
#include "cli/picture_output.h"
#include "cli/private_temp_dir.h"
#include "cli/source_tree.h"
#include "picture/html_page.h"
#include "pipeline/text_mode.h"
#include "platform/errors.h"
#include "platform/worker_threads.h"

namespace qvb {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDiagramSuffix = ".ns.txt";
constexpr char kIndexName[] = "index.html";
constexpr char kCombinedName[] = "all.pdf";

// The name below the output folder of `file`'s pictures (a folder) or
// document (with its suffix): its diagram file's name without ".ns.txt".
// A document that would take the place of the tree's own index or
// combined document (`combined`) is named `NAME.source.SUFFIX` instead.
std::string OutputBase(const TreeFile& file, PictureFormat format,
                       bool combined) {
  std::string base = file.output;
  // Strips the diagram suffix: a/b.c.ns.txt gives a/b.c, and a name without the suffix stays as it
  // is.
  if (base.ends_with(kDiagramSuffix)) {
    base.resize(base.size() - kDiagramSuffix.size());
  }
  const std::string document = base + std::string(PictureSuffix(format));
  // A file named directly as `index` would make index.html in HTML, so its base becomes
  // index.source and its document index.source.html. all.pdf collides only when a combined PDF is
  // made.
  if (document == kIndexName || (combined && document == kCombinedName)) {
    base += ".source";
  }
  return base;
}

// What every worker shares: the tallies, the index and the combined PDF.
struct TreeRun {
  TreeRun(const ConvertOptions& o, const std::vector<TreeFile>& f,
          TreeObserver* obs)
      : options(o),
        picture(PictureOptionsOf(o)),
        mode(o.mode.value_or(SystemTextMode())),
        files(f),
        observer(obs),
        index(f.size()) {}

  // options and files are references, so both must outlive the run.
  const ConvertOptions& options;
  PictureOptions picture;
  TextMode mode;
  const std::vector<TreeFile>& files;
  TreeObserver* observer;
  std::unique_ptr<CombinedPdf> combined;
  std::mutex mu;
  // failed counts files rather than functions; functions and chosen tally the same number in two
  // types.
  int failed = 0, done = 0, functions = 0;
  size_t chosen = 0;
  uint64_t bytes = 0;
  std::vector<HtmlIndexFile> index;

  // Reports one file's end.
  void Finished(size_t i, const PictureReport& report, size_t size,
                const std::string& problem) {
    // One lock covers the tallies, the index slot and every observer call, so workers' messages
    // never interleave and OnFileDone's count rises by one per call.
    std::lock_guard<std::mutex> lock(mu);
    ++done;
    functions += static_cast<int>(report.chosen.size());
    chosen += report.chosen.size();
    bytes += size;
    std::vector<std::string> names;
    for (const ChosenFunction& f : report.chosen) names.push_back(f.name);
    // Each file fills only its own slot, sized in the constructor, so the index keeps the tree's
    // order whatever order workers finish in. The name uses combined false, which matches Draw's
    // name because the index is made for HTML, where no combined PDF exists.
    index[i] = {files[i].source,
                UrlPath(OutputBase(files[i], picture.format, false) +
                        std::string(PictureSuffix(picture.format))),
                std::move(names)};
    // A file counts once as failed, whether it threw or only some of its functions failed.
    if (!problem.empty() || !report.failures.empty()) ++failed;
    if (!observer) return;
    if (!problem.empty()) observer->OnProblem(problem);
    for (const std::string& failure : report.failures) {
      observer->OnProblem(files[i].source + ": " + failure);
    }
    for (const ChosenFunction& f : report.chosen) {
      if (!f.closed) observer->OnBodyNotClosed(files[i].source, f.line);
    }
    observer->OnFileDone(done, functions, bytes);
  }

  PictureReport Draw(size_t i, const std::string& source) {
    const TreeFile& file = files[i];
    // A copy per file: ChooseBranches adjusts options for this file alone, while the shared copy
    // is read by every worker without the lock.
    PictureOptions picture = this->picture;
    ChooseBranches(options, file.source, picture);
    const fs::path base = fs::path(options.output) /
                          OutputBase(file, picture.format, combined != nullptr);
    if (IsPerFunction(picture.format)) {
      FolderSink folder(base.string());
      return WritePictures(source, file.source, picture, folder);
    }
    DocumentSink document(base.string() +
                          std::string(PictureSuffix(picture.format)));
    PictureReport report;
    // With a combined PDF, each figure also goes to it, tagged with the file's index i, as it is
    // drawn into this file's own document.
    if (combined) {
      report = WritePdfPictures(
          source, picture, document,
          [&](const std::string& title, const Figure& figure) {
            combined->AddDiagram(i, file.source, title, figure);
          });
    } else {
      report = WritePictures(source, file.source, picture, document);
    }
    // Reached only when drawing returned; after a throw the document's temporary file is removed
    // and One reports the file as a problem.
    document.Commit();
    return report;
  }

  void One(size_t i, const std::string& temp) {
    // The combined document moves on past this file whatever happens.
    struct Done {
      CombinedPdf* combined;
      size_t i;
      ~Done() {
        if (combined) combined->FileDone(i);
      }
    } done_guard{combined.get(), i};
    PictureReport report;
    std::string problem;
    size_t size = 0;
    // Any exception from reading or drawing becomes this file's problem text, such as "src/a.c:
    // reason", with an empty report, and the other files go on.
    try {
      const std::string source =
          ReadPictureSource(SourceToRead(files[i].source, temp), mode);
      // size is the length of the decoded UTF-8 text, which feeds the bytes tally.
      size = source.size();
      report = Draw(i, source);
    } catch (const std::exception& e) {
      problem = files[i].source + ": " + e.what();
    }
    Finished(i, report, size, problem);
  }
};

}  // namespace

int RunPictureTreeCommand(const ConvertOptions& options,
                          TreeObserver* observer) {
  const PictureOptions picture = PictureOptionsOf(options);
  RefusePictureService(picture);
  CheckTreeOutput(options, "pictures");
  {
    std::error_code error;
    // The folder must exist before ListSourceTree, whose walk stats it to leave it out when it
    // lies inside the inputs.
    fs::create_directories(options.output, error);
    if (error) throw IoError("cannot create", options.output, error.value());
  }
  std::vector<std::string> problems;
  const std::vector<TreeFile> files =
      ListSourceTree(options.inputs, options.output, &problems);
  if (observer) observer->OnStart(static_cast<int>(files.size()));
  TreeRun run(options, files, observer);
  // Each listing problem, such as an unreadable folder or a clashing diagram name, counts as one
  // failure before any drawing starts.
  for (const std::string& line : problems) {
    ++run.failed;
    if (observer) observer->OnProblem(line);
  }
  if (picture.format == PictureFormat::kPdf && options.combined) {
    // Made for PDF only, and before any worker starts, since One and Draw read run.combined
    // without the lock.
    run.combined = std::make_unique<CombinedPdf>(
        picture.paper, files.size(),
        (fs::path(options.output) / kCombinedName).string());
  }
  std::atomic<size_t> next{0};
  std::exception_ptr setup_failure;
  auto work = [&] {
    // A worker whose temporary folder cannot be made keeps only the first such failure and still
    // claims indices, calling FileDone so the combined PDF hears of every index.
    std::optional<PrivateTempDir> temp;
    try {
      temp.emplace();
    } catch (...) {
      std::lock_guard<std::mutex> lock(run.mu);
      if (!setup_failure) setup_failure = std::current_exception();
    }
    // next++ hands each index to exactly one worker; once it passes files.size(), the loop ends.
    for (size_t i; (i = next++) < files.size();) {
      if (temp) {
        run.One(i, temp->path());
      } else if (run.combined) {
        run.combined->FileDone(i);
      }
    }
  };
  // At least one worker and no more than the files or cores: hardware_concurrency may return 0,
  // and 3 files on 8 cores give 3 workers.
  const size_t workers = std::max<size_t>(
      1, std::min<size_t>(std::thread::hardware_concurrency(), files.size()));
  // The last callback sets next past the last file, after which each worker's loop ends once its
  // current file is done.
  RunOnThreads(static_cast<int>(workers), work, [&] { next = files.size(); });
  // Rethrown only after every thread has ended, so no worker still uses run.
  if (setup_failure) std::rethrow_exception(setup_failure);
  if (run.combined) run.combined->Finish();
  if (picture.format == PictureFormat::kHtml) {
    WriteWholeFile((fs::path(options.output) / kIndexName).string(),
                   WriteHtmlIndex(run.index));
  }
  // Zero chosen functions across a non-empty tree goes to RequireChosenFound, named for example as
  // "the 12 files"; an empty tree skips the check.
  if (!files.empty() && run.chosen == 0) {
    RequireChosenFound(options.functions, 0,
                       "the " + std::to_string(files.size()) + " files");
  }
  return run.failed;
}

}  // namespace qvb
