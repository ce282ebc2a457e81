/*
 * Buffers a ByteSource in 64 KiB blocks, cutting the input at its first 0x1A; Read, Peek and Skip
 * work on the buffer and call Refill only once it is used up.
 */
#include "platform/text_reader.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace qvb {
namespace {
constexpr size_t kBufferSize = 1 << 16;

void PrepareLargeBuffer(char* data, size_t size) {
  constexpr uintptr_t kHuge = 2 << 20;
  // Only a span of at least two huge pages is advised; with data at 0x200100 and 6 MiB, the
  // aligned part from 0x400000 to 0x800000 is.
  if (size < 2 * kHuge) return;
  uintptr_t begin =
      (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHuge - 1);
  if (end > begin)
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
}  // namespace

TextReader::TextReader(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)), buf_(kBufferSize) {}

bool TextReader::Refill() {
  if (exhausted_) return true;
  size_t got = source_->Read(buf_.data(), buf_.size());
  pos_ = 0;
  len_ = got;
  // A 0x1A in this block ends the input there, so the bytes after it are never handed out.
  if (const void* end = std::memchr(buf_.data(), kEndByte, got)) {
    len_ = static_cast<const char*>(end) - buf_.data();
    exhausted_ = true;
  }
  if (got == 0) exhausted_ = true;
  return len_ == 0;
}

std::string TextReader::ReadRest() {
  std::string rest;
  rest.reserve(len_ - pos_ + source_->SizeHint());
  PrepareLargeBuffer(rest.data(), rest.capacity());
  for (std::string_view chunk; !(chunk = Peek()).empty();) {
    rest.append(chunk);
    Skip(chunk.size());
  }
  return rest;
}

void TextReader::Close() { source_->Close(); }

std::unique_ptr<TextReader> OpenTextFile(const std::string& path) {
  return std::make_unique<TextReader>(OpenFileSource(path));
}

}  // namespace qvb
