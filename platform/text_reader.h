// A byte reader over a text file. The input ends at the physical end of the
// source or at its first byte 0x1A, whichever comes first; nothing after a
// 0x1A is ever read. A read at the end gives 0x1A and does not move on.
#ifndef QVB_PLATFORM_TEXT_READER_H_
#define QVB_PLATFORM_TEXT_READER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_stream.h"

namespace qvb {

class TextReader {
 public:
  static constexpr char kEndByte = 0x1A;

  explicit TextReader(std::unique_ptr<ByteSource> source);
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // True when the input is exhausted. May read ahead into the buffer;
  // throws IoError when that read fails.
  bool AtEnd() {
    if (pos_ < len_) return false;
    return Refill();
  }

  // The next byte, or kEndByte at the end (without moving on).
  // Throws IoError when the underlying read fails.
  char Read() {
    if (AtEnd()) return kEndByte;
    ++consumed_;
    return buf_[pos_++];
  }

  // The bytes that can be read without another read of the source, at
  // least one unless the input is at its end. Throws IoError.
  std::string_view Peek() {
    if (AtEnd()) return {};
    return std::string_view(buf_.data() + pos_, len_ - pos_);
  }
  // Consumes `n` bytes of those Peek() returned.
  void Skip(size_t n) {
    pos_ += n;
    consumed_ += n;
  }

  // Everything from the read position to the end of the input; the
  // reader then stands at the end. Throws IoError.
  std::string ReadRest();

  // Number of bytes consumed so far.
  uint64_t Position() const { return consumed_; }

  // Releases the source; throws IoError when that fails. Idempotent.
  void Close();

  const std::string& Name() const { return source_->Name(); }

 private:
  // Fills the buffer when it is used up; returns AtEnd(). A 0x1A ends
  // the input: the buffer is cut there and the source is not read again.
  bool Refill();

  std::unique_ptr<ByteSource> source_;
  std::vector<char> buf_;
  size_t pos_ = 0;
  size_t len_ = 0;
  bool exhausted_ = false;
  uint64_t consumed_ = 0;
};

// Opens `path` as a TextReader. Throws IoError.
std::unique_ptr<TextReader> OpenTextFile(const std::string& path);

}  // namespace qvb

#endif  // QVB_PLATFORM_TEXT_READER_H_
