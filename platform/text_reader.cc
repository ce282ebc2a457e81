#include "platform/text_reader.h"

#include <cstring>
#include <utility>

namespace qvb {
namespace {
constexpr size_t kBufferSize = 1 << 16;
}  // namespace

TextReader::TextReader(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)), buf_(kBufferSize) {}

bool TextReader::Refill() {
  if (exhausted_) return true;
  size_t got = source_->Read(buf_.data(), buf_.size());
  pos_ = 0;
  len_ = got;
  if (const void* end = std::memchr(buf_.data(), kEndByte, got)) {
    len_ = static_cast<const char*>(end) - buf_.data();
    exhausted_ = true;
  }
  if (got == 0) exhausted_ = true;
  return len_ == 0;
}

void TextReader::Close() { source_->Close(); }

std::unique_ptr<TextReader> OpenTextFile(const std::string& path) {
  return std::make_unique<TextReader>(OpenFileSource(path));
}

}  // namespace qvb
