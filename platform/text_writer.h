// A buffered writer of a text file. Bytes are written unchanged; they are
// complete on disk once Close() has returned.
#ifndef QVB_PLATFORM_TEXT_WRITER_H_
#define QVB_PLATFORM_TEXT_WRITER_H_

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_stream.h"

namespace qvb {

class TextWriter {
 public:
  explicit TextWriter(std::unique_ptr<ByteSink> sink);
  // Writes out what is buffered and closes, swallowing failures: the
  // explicit Close() is where failures are reported.
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Each throws IoError when a flush of the buffer fails.
  void Put(char c) {
    if (len_ == buf_.size()) Flush();
    buf_[len_++] = c;
  }
  void Write(std::string_view bytes) {
    if (bytes.size() <= buf_.size() - len_) {
      std::memcpy(buf_.data() + len_, bytes.data(), bytes.size());
      len_ += bytes.size();
    } else {
      WriteSlow(bytes);
    }
  }
  // CR LF, the line end of every file the system writes.
  void EndLine() { Write("\r\n"); }
  // Writes `text` with each of its line ends (LF, CR LF or a lone CR) as
  // CR LF and every other byte unchanged.
  void WriteLines(std::string_view text);

  // Hands the buffered bytes to the sink. Throws IoError.
  void Flush();
  // Flushes and closes the sink. Throws IoError. Idempotent.
  void Close();

  const std::string& Name() const { return sink_->Name(); }

 private:
  void WriteSlow(std::string_view bytes);

  std::unique_ptr<ByteSink> sink_;
  std::vector<char> buf_;
  size_t len_ = 0;
  bool closed_ = false;
};

// Creates (or truncates) `path` as a TextWriter. Throws IoError.
std::unique_ptr<TextWriter> CreateTextFile(const std::string& path);

}  // namespace qvb

#endif  // QVB_PLATFORM_TEXT_WRITER_H_
