/*
 * Collects bytes in a 64 KiB buffer and hands them to a ByteSink on Flush, when the buffer is
 * full, or at Close; WriteLines turns each line end into CR LF through Write and EndLine.
 */
#include "platform/text_writer.h"

#include <cstring>
#include <utility>

namespace qvb {
namespace {
constexpr size_t kBufferSize = 1 << 16;
}  // namespace

TextWriter::TextWriter(std::unique_ptr<ByteSink> sink)
    : sink_(std::move(sink)), buf_(kBufferSize) {}

TextWriter::~TextWriter() {
  try {
    Close();
  } catch (...) {
  }
}

void TextWriter::Flush() {
  if (len_ == 0) return;
  size_t n = len_;
  len_ = 0;  // A failed flush drops the bytes rather than retrying them.
  sink_->Write(buf_.data(), n);
}

void TextWriter::WriteSlow(std::string_view bytes) {
  Flush();
  // A piece of at least the buffer's size goes to the sink directly, without a copy.
  if (bytes.size() >= buf_.size()) {
    sink_->Write(bytes.data(), bytes.size());
    return;
  }
  std::memcpy(buf_.data(), bytes.data(), bytes.size());
  len_ = bytes.size();
}

void TextWriter::WriteLines(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
    const char* line_end = lf ? static_cast<const char*>(lf) : end;
    // A CR before the LF ends a line of its own, or pairs with the LF.
    if (const void* cr =
            std::memchr(p, '\r', static_cast<size_t>(line_end - p))) {
      const char* at = static_cast<const char*>(cr);
      Write(std::string_view(p, static_cast<size_t>(at - p)));
      EndLine();
      p = at + 1;
      if (p < end && *p == '\n') ++p;
      continue;
    }
    Write(std::string_view(p, static_cast<size_t>(line_end - p)));
    // Text that ends without a line end gets none added: "a\r\nb\nc" becomes "a", CR LF, "b", CR
    // LF, "c".
    if (line_end == end) return;
    EndLine();
    p = line_end + 1;
  }
}

void TextWriter::Close() {
  if (closed_) return;
  // Set first, so a later call, such as the destructor's, does nothing even after a failure.
  closed_ = true;
  try {
    Flush();
  } catch (...) {
    // The sink is closed even when the flush failed, and the flush's error is the one rethrown.
    try {
      sink_->Close();
    } catch (...) {
    }
    throw;
  }
  sink_->Close();
}

std::unique_ptr<TextWriter> CreateTextFile(const std::string& path) {
  return std::make_unique<TextWriter>(CreateFileSink(path));
}

}  // namespace qvb
