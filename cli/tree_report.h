// What `vons convert` tells on standard error while it converts a tree.
#ifndef QVB_CLI_TREE_REPORT_H_
#define QVB_CLI_TREE_REPORT_H_

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "cli/tree_conversion.h"

namespace qvb {

// One line for every file that failed ("vons: PATH: reason") and every
// body that never closes, whatever `err` is; and, with `progress` (stderr
// is a terminal), files done of all, functions and bytes on one line that
// rewrites itself a few times a second at most.
class TreeReport : public TreeObserver {
 public:
  TreeReport(std::ostream& err, bool progress);
  // Shows the last count, however soon it came, and ends the line.
  ~TreeReport() override;

  void OnStart(int files) override;
  void OnFileDone(int files_done, int functions_done,
                  uint64_t bytes_read) override;
  void OnProblem(const std::string& line) override;
  void OnBodyNotClosed(const std::string& file, int line) override;

 private:
  void Show();
  // A message goes on a line of its own, the progress line after it.
  void Message(const std::string& text);

  std::ostream& err_;
  bool progress_;
  bool shown_ = false;
  int files_ = 0;
  int files_done_ = 0;
  int functions_done_ = 0;
  uint64_t bytes_read_ = 0;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace qvb

#endif  // QVB_CLI_TREE_REPORT_H_
