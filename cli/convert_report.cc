/*
 * Turns one run's ConvertObserver events into standard-error text through a ProgressLine. Counts
 * of functions and bytes rewrite the progress line, while problems and unclosed bodies go out as
 * "vons: " messages naming the file and header line. OnOutputStarts stops the line before the
 * result reaches standard output.
 */
#include "cli/convert_report.h"

#include <utility>

namespace qvb {

ConvertReport::ConvertReport(std::ostream& err, std::string file, bool progress)
    : file_(std::move(file)), line_(err, progress) {}

void ConvertReport::OnFunctionDone(int functions_done, uint64_t bytes_read) {
  line_.Update(std::to_string(functions_done) +
               (functions_done == 1 ? " function" : " functions") + " done, " +
               std::to_string(bytes_read) +
               (bytes_read == 1 ? " byte" : " bytes") + " read");
}

void ConvertReport::OnOutputStarts() { line_.Stop(); }

void ConvertReport::OnProblem(const std::string& line) {
  line_.Message("vons: " + line);
}

void ConvertReport::OnBodyNotClosed(int header_line) {
  line_.Message("vons: " + file_ + ":" + std::to_string(header_line) +
                ": function body not closed");
}

}  // namespace qvb
