/*
 * Converts every listed source file into its own diagram file below the output folder, spread over
 * worker threads. RunTreeConversion lists the files, reports listing problems, then lets each
 * worker claim the next index from a shared atomic counter and run ConvertOne with its own
 * temporary folder and converter. Shared serialises every observer call under one mutex and keeps
 * the totals, while FileObserver carries one file's function and byte counts into them. A failing
 * file becomes a problem line and the run goes on; a worker that cannot set itself up stops, and
 * the first such failure is rethrown at the end.
 */
#include "cli/tree_conversion.h"

#include <atomic>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>

#include "cli/file_conversion.h"
#include "cli/private_temp_dir.h"
#include "cli/replacing_file.h"
#include "cli/source_tree.h"
#include "platform/errors.h"
#include "platform/worker_threads.h"

namespace qvb {
namespace {

namespace fs = std::filesystem;

// What the workers share: the totals and the one observer.
class Shared {
 public:
  explicit Shared(TreeObserver* observer) : observer_(observer) {}

  // Each problem counts as one failure, whether it comes from listing or converting, so failed()
  // is the number RunTreeConversion returns.
  void Problem(const std::string& line) {
    std::lock_guard<std::mutex> lock(mu_);
    ++failed_;
    if (observer_) observer_->OnProblem(line);
  }
  void BodyNotClosed(const std::string& file, int line) {
    std::lock_guard<std::mutex> lock(mu_);
    if (observer_) observer_->OnBodyNotClosed(file, line);
  }
  // Adds one file's final counts to the running totals, so with files of 3 and 5 functions the
  // observer sees 3, then 8.
  void FileDone(int functions, uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mu_);
    ++files_done_;
    functions_ += functions;
    bytes_ += bytes;
    if (observer_) observer_->OnFileDone(files_done_, functions_, bytes_);
  }
  int failed() const { return failed_; }

 private:
  std::mutex mu_;
  TreeObserver* observer_;
  int failed_ = 0;
  int files_done_ = 0;
  int functions_ = 0;
  uint64_t bytes_ = 0;
};

// Hears of one file's run for the shared totals.
class FileObserver : public RunObserver {
 public:
  FileObserver(Shared& shared, const std::string& file)
      : shared_(shared), file_(file) {}
  // The counts arrive as running totals for this file, so only the last call's values are kept and
  // later passed to FileDone.
  void OnFunctionDone(int functions_done, uint64_t bytes_read) override {
    functions_ = functions_done;
    bytes_ = bytes_read;
  }
  void OnBodyNotClosed(int header_line) override {
    shared_.BodyNotClosed(file_, header_line);
  }
  int functions() const { return functions_; }
  uint64_t bytes() const { return bytes_; }

 private:
  Shared& shared_;
  const std::string& file_;
  int functions_ = 0;
  uint64_t bytes_ = 0;
};

// Any std::exception from making folders, reading the source or converting becomes one "PATH:
// reason" problem line. Other exceptions pass through to the worker.
void ConvertOne(const TreeFile& file, const TreeJob& job,
                BodyConverter& converter, const std::string& temp,
                Shared& shared) {
  FileObserver observer(shared, file.source);
  try {
    const fs::path target = fs::path(job.output_dir) / file.output;
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) {
      throw IoError("cannot create", target.parent_path().string(),
                    error.value());
    }
    FileJob one;
    one.source = SourceToRead(file.source, temp);
    // The source and the target are checked after SourceToRead, so a source that is itself the
    // diagram path is refused.
    if (SameFile(one.source, target.string())) {
      throw IoError("left out: it would be its own diagram file");
    }
    ReplacingFile output(target.string());
    one.diagram_path = output.path();
    one.diagram_name = output.target();
    one.mode = job.mode;
    one.temp_dir = temp;
    one.only_functions = job.only_functions;
    if (job.active_only) one.active_only = job.active_only(file.source);
    ConvertFile(one, converter, &observer);
    // The diagram reaches its target only here, after ConvertFile returned without throwing.
    output.Commit();
  } catch (const std::exception& e) {
    shared.Problem(file.source + ": " + e.what());
  }
  // This runs for failed files too, so files_done reaches the listed count, and it includes what a
  // failed file read before failing.
  shared.FileDone(observer.functions(), observer.bytes());
}

}  // namespace

int RunTreeConversion(const TreeJob& job,
                      const BodyConverterFactory& new_converter, int workers,
                      TreeObserver* observer) {
  std::error_code error;
  fs::create_directories(job.output_dir, error);
  if (error) throw IoError("cannot create", job.output_dir, error.value());

  std::vector<std::string> problems;
  const std::vector<TreeFile> files =
      ListSourceTree(job.paths, job.output_dir, &problems);
  Shared shared(observer);
  if (observer) observer->OnStart(static_cast<int>(files.size()));
  // Listing problems are reported after OnStart, so the observer knows the total before any
  // problem line.
  for (const std::string& line : problems) shared.Problem(line);

  std::atomic<size_t> next{0};
  std::exception_ptr setup_failure;
  std::mutex setup_mu;
  auto work = [&] {
    try {
      PrivateTempDir temp;
      const std::unique_ptr<BodyConverter> converter = new_converter();
      // Each index is claimed exactly once across workers, because next++ is atomic.
      for (size_t i; (i = next++) < files.size();) {
        ConvertOne(files[i], job, *converter, temp.path(), shared);
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(setup_mu);
      if (!setup_failure) setup_failure = std::current_exception();
    }
  };
  // With workers 8 and 3 files this gives 3 threads; with 0 files it still gives 1.
  const size_t count =
      std::max<size_t>(1, std::min<size_t>(workers, files.size()));
  // The extra callback moves next to the end, so every worker loop stops at its next claim.
  RunOnThreads(static_cast<int>(count), work, [&] { next = files.size(); });
  if (setup_failure) std::rethrow_exception(setup_failure);
  return shared.failed();
}

}  // namespace qvb
