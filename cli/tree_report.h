// What `vons convert` tells on standard error while it converts a tree.
#ifndef QVB_CLI_TREE_REPORT_H_
#define QVB_CLI_TREE_REPORT_H_

#include <cstdint>
#include <ostream>
#include <string>

#include "cli/progress_line.h"
#include "cli/tree_conversion.h"

namespace qvb {

// One line for every file that failed ("vons: PATH: reason") and every
// body that never closes, whatever `err` is; and, with `progress` (stderr
// is a terminal), files done of all, functions and bytes on one line that
// rewrites itself a few times a second at most.
class TreeReport : public TreeObserver {
 public:
  TreeReport(std::ostream& err, bool progress);

  void OnStart(int files) override;
  void OnFileDone(int files_done, int functions_done,
                  uint64_t bytes_read) override;
  void OnProblem(const std::string& line) override;
  void OnBodyNotClosed(const std::string& file, int line) override;

 private:
  int files_ = 0;
  ProgressLine line_;
};

}  // namespace qvb

#endif  // QVB_CLI_TREE_REPORT_H_
