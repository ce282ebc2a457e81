/*
 * Turns tree-conversion events into lines on standard error through ProgressLine. Problems and
 * unclosed bodies become messages, and each finished file updates the progress line.
 */
#include "cli/tree_report.h"

namespace qvb {
namespace {

// Count(1, " file", " files") gives "1 file"; 0 or 2 take the plural.
std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

}  // namespace

TreeReport::TreeReport(std::ostream& err, bool progress)
    : line_(err, progress) {}

void TreeReport::OnStart(int files) { files_ = files; }

void TreeReport::OnFileDone(int files_done, int functions_done,
                            uint64_t bytes_read) {
  // For example: "3 of 10 files, 42 functions, 2048 bytes read".
  line_.Update(std::to_string(files_done) + " of " +
               Count(files_, " file", " files") + ", " +
               Count(functions_done, " function", " functions") + ", " +
               Count(bytes_read, " byte", " bytes") + " read");
}

void TreeReport::OnProblem(const std::string& line) {
  line_.Message("vons: " + line);
}

void TreeReport::OnBodyNotClosed(const std::string& file, int line) {
  line_.Message("vons: " + file + ":" + std::to_string(line) +
                ": function body not closed");
}

}  // namespace qvb
