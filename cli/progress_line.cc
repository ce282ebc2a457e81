/*
 * Rewrites one terminal line with a carriage return, at most once per 200 ms. Messages and Stop
 * erase the line first.
 */
#include "cli/progress_line.h"

#include <utility>

namespace qvb {
namespace {

// Back to the start of the line and erase it.
constexpr char kClearLine[] = "\r\033[K";

}  // namespace

ProgressLine::ProgressLine(std::ostream& out, bool enabled)
    : out_(out), enabled_(enabled) {}

ProgressLine::~ProgressLine() {
  if (!shown_) return;
  Show();
  out_ << "\n" << std::flush;
}

void ProgressLine::Update(std::string text) {
  // The text is kept even when not shown, so the destructor and the next Message show the latest
  // count.
  text_ = std::move(text);
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (shown_ && now - last_ < std::chrono::milliseconds(200)) return;
  last_ = now;
  shown_ = true;
  Show();
}

void ProgressLine::Message(const std::string& message) {
  // The line is erased only if something was shown, so with the line disabled only messages
  // appear.
  if (shown_) out_ << kClearLine;
  out_ << message << "\n";
  if (shown_) Show();
  out_ << std::flush;
}

void ProgressLine::Stop() {
  enabled_ = false;
  if (!shown_) return;
  out_ << kClearLine << std::flush;
  shown_ = false;
}

void ProgressLine::Show() { out_ << "\r" << text_ << std::flush; }

}  // namespace qvb
