#include "cli/convert_report.h"

#include <utility>

namespace qvb {

ConvertReport::ConvertReport(std::ostream& err, std::string file, bool progress)
    : err_(err), file_(std::move(file)), progress_(progress) {}

ConvertReport::~ConvertReport() {
  if (!shown_) return;
  Show();
  err_ << "\n" << std::flush;
}

void ConvertReport::OnFunctionDone(int functions_done, uint64_t bytes_read) {
  functions_done_ = functions_done;
  bytes_read_ = bytes_read;
  if (!progress_) return;
  auto now = std::chrono::steady_clock::now();
  if (shown_ && now - last_ < std::chrono::milliseconds(200)) return;
  last_ = now;
  shown_ = true;
  Show();
}

void ConvertReport::OnOutputStarts() {
  progress_ = false;
  if (!shown_) return;
  err_ << "\r\033[K" << std::flush;
  shown_ = false;
}

void ConvertReport::OnBodyNotClosed(int header_line) {
  if (shown_) err_ << "\r\033[K";  // the message goes first
  err_ << "vons: " << file_ << ":" << header_line
       << ": function body not closed\n";
  if (shown_) Show();
  err_ << std::flush;
}

void ConvertReport::Show() {
  err_ << "\r" << functions_done_
       << (functions_done_ == 1 ? " function" : " functions") << " done, "
       << bytes_read_ << (bytes_read_ == 1 ? " byte" : " bytes") << " read"
       << std::flush;
}

}  // namespace qvb
