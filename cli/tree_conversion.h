// `vons convert` over several files or folders: each file into a diagram
// file of its own below one output folder, several files at a time.
#ifndef QVB_CLI_TREE_CONVERSION_H_
#define QVB_CLI_TREE_CONVERSION_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lex/macro_table.h"
#include "pipeline/body_converter.h"
#include "pipeline/text_mode.h"

namespace qvb {

struct TreeJob {
  // Files and folders, as ListSourceTree takes them.
  std::vector<std::string> paths;
  // The output folder; created when missing.
  std::string output_dir;
  TextMode mode = TextMode::Utf8Mode;
  // As RunState::only_functions.
  std::vector<std::string> only_functions;
  // When set, the macros of FileJob::active_only for the source at a path.
  std::function<std::shared_ptr<const MacroTable>(const std::string& path)>
      active_only;
};

// Hears of a tree conversion. Calls come one at a time, from any thread.
class TreeObserver {
 public:
  virtual ~TreeObserver() = default;
  // The files are listed: `files` of them will be converted.
  virtual void OnStart(int /*files*/) {}
  // One more file is done (converted or failed); the totals so far.
  virtual void OnFileDone(int /*files_done*/, int /*functions_done*/,
                          uint64_t /*bytes_read*/) {}
  // A file that could not be listed or converted: "PATH: reason".
  virtual void OnProblem(const std::string& /*line*/) {}
  // A body of `file` that never closes, its declaration on `line`.
  virtual void OnBodyNotClosed(const std::string& /*file*/, int /*line*/) {}
};

// Converts every file that ListSourceTree lists for job.paths into
// job.output_dir, `workers` files at a time, each worker with a converter
// of its own from `new_converter`. Each diagram file is written beside its
// target and renamed into place once complete. One file's failure does not stop
// the others. Returns the number of files that failed or could not be
// listed. Throws IoError when the output folder cannot be made.
int RunTreeConversion(const TreeJob& job,
                      const BodyConverterFactory& new_converter, int workers,
                      TreeObserver* observer);

}  // namespace qvb

#endif  // QVB_CLI_TREE_CONVERSION_H_
