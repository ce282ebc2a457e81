// What `vons convert` tells on standard error while it runs.
#ifndef QVB_CLI_CONVERT_REPORT_H_
#define QVB_CLI_CONVERT_REPORT_H_

#include <cstdint>
#include <ostream>
#include <string>

#include "cli/convert_command.h"
#include "cli/progress_line.h"

namespace qvb {

// A line for every function body that never closes, whatever `err` is;
// and, with `progress` (stderr is a terminal), the functions done and
// bytes read on one line that rewrites itself, at most a few times a
// second so that the terminal never slows the run. `file` names the input
// in messages.
class ConvertReport : public ConvertObserver {
 public:
  ConvertReport(std::ostream& err, std::string file, bool progress);

  void OnFunctionDone(int functions_done, uint64_t bytes_read) override;
  // The result goes to standard output, perhaps to the same terminal: the
  // progress line is cleared and shown no more.
  void OnOutputStarts() override;
  void OnBodyNotClosed(int header_line) override;
  void OnProblem(const std::string& line) override;

 private:
  std::string file_;
  ProgressLine line_;
};

}  // namespace qvb

#endif  // QVB_CLI_CONVERT_REPORT_H_
