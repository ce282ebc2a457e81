#include "cli/tree_report.h"

namespace qvb {
namespace {

const char* Plural(uint64_t n, const char* one, const char* many) {
  return n == 1 ? one : many;
}

}  // namespace

TreeReport::TreeReport(std::ostream& err, bool progress)
    : err_(err), progress_(progress) {}

TreeReport::~TreeReport() {
  if (!shown_) return;
  Show();
  err_ << "\n" << std::flush;
}

void TreeReport::OnStart(int files) { files_ = files; }

void TreeReport::OnFileDone(int files_done, int functions_done,
                            uint64_t bytes_read) {
  files_done_ = files_done;
  functions_done_ = functions_done;
  bytes_read_ = bytes_read;
  if (!progress_) return;
  auto now = std::chrono::steady_clock::now();
  if (shown_ && now - last_ < std::chrono::milliseconds(200)) return;
  last_ = now;
  shown_ = true;
  Show();
}

void TreeReport::OnProblem(const std::string& line) {
  Message("vons: " + line);
}

void TreeReport::OnBodyNotClosed(const std::string& file, int line) {
  Message("vons: " + file + ":" + std::to_string(line) +
          ": function body not closed");
}

void TreeReport::Message(const std::string& text) {
  if (shown_) err_ << "\r\033[K";
  err_ << text << "\n";
  if (shown_) Show();
  err_ << std::flush;
}

void TreeReport::Show() {
  err_ << "\r" << files_done_ << " of " << files_
       << Plural(files_, " file", " files") << ", " << functions_done_
       << Plural(functions_done_, " function", " functions") << ", "
       << bytes_read_ << Plural(bytes_read_, " byte", " bytes") << " read"
       << std::flush;
}

}  // namespace qvb
