// Where the text-file layer gets its bytes and puts them: a file on disk, or
// memory for tests. Every operation is checked; a failure throws IoError.
#ifndef QVB_PLATFORM_BYTE_STREAM_H_
#define QVB_PLATFORM_BYTE_STREAM_H_

#include <cstddef>
#include <memory>
#include <string>

namespace qvb {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `n` bytes into `buf`; returns how many, 0 only at the end.
  // Throws IoError when the read fails.
  virtual size_t Read(char* buf, size_t n) = 0;
  // Releases the source. Throws IoError when that fails. Idempotent.
  virtual void Close() = 0;
  // The path (or a name for memory) used in error messages.
  virtual const std::string& Name() const = 0;
  // How many bytes are likely left to read, or 0 when that is not known;
  // for sizing buffers only.
  virtual size_t SizeHint() const { return 0; }
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all `n` bytes or throws IoError.
  virtual void Write(const char* buf, size_t n) = 0;
  // Makes the bytes durable as far as the system promises and releases the
  // sink. Throws IoError when that fails. Idempotent.
  virtual void Close() = 0;
  virtual const std::string& Name() const = 0;
};

// Opens `path` for reading. Throws IoError ("cannot open PATH: reason"),
// also when the path names a directory.
std::unique_ptr<ByteSource> OpenFileSource(const std::string& path);

// Creates `path` for writing, truncating an existing file. Errors and
// Name() say `name` (empty: `path`), so that a file written in place of
// another is named as the user named that one.
// Throws IoError ("cannot create NAME: reason").
std::unique_ptr<ByteSink> CreateFileSink(const std::string& path,
                                         const std::string& name = "");

// Standard output, unbuffered and named "standard output" in errors; Close
// leaves the descriptor open. A failed write throws IoError with its errno
// (EPIPE when the reader went away).
std::unique_ptr<ByteSink> StandardOutputSink();

// A sink that drops every byte.
std::unique_ptr<ByteSink> NullSink();

// A source over a copy of `bytes`.
std::unique_ptr<ByteSource> MemorySource(std::string bytes,
                                         std::string name = "<memory>");

// A sink that appends to `*out`, which must outlive it.
std::unique_ptr<ByteSink> MemorySink(std::string* out,
                                     std::string name = "<memory>");

}  // namespace qvb

#endif  // QVB_PLATFORM_BYTE_STREAM_H_
