// A line on a terminal that rewrites itself with the latest count, at most
// a few times a second so that the terminal never slows the work, and that
// steps aside for messages.
#ifndef QVB_CLI_PROGRESS_LINE_H_
#define QVB_CLI_PROGRESS_LINE_H_

#include <chrono>
#include <ostream>
#include <string>

namespace qvb {

class ProgressLine {
 public:
  // With `enabled` false (the stream is no terminal) nothing but messages
  // is ever written.
  ProgressLine(std::ostream& out, bool enabled);
  // Shows the latest text, however soon it came, and ends the line.
  ~ProgressLine();

  // The latest count; shown unless the line was rewritten less than 200 ms
  // ago.
  void Update(std::string text);
  // `message` on a line of its own, the progress line after it.
  void Message(const std::string& message);
  // Clears the line, and shows nothing more.
  void Stop();

 private:
  void Show();

  std::ostream& out_;
  bool enabled_;
  bool shown_ = false;
  std::string text_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace qvb

#endif  // QVB_CLI_PROGRESS_LINE_H_
