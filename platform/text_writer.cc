#include "platform/text_writer.h"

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
  if (bytes.size() >= buf_.size()) {
    sink_->Write(bytes.data(), bytes.size());
    return;
  }
  std::memcpy(buf_.data(), bytes.data(), bytes.size());
  len_ = bytes.size();
}

void TextWriter::Close() {
  if (closed_) return;
  closed_ = true;
  try {
    Flush();
  } catch (...) {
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
