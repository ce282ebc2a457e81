/*
 * Wraps POSIX descriptors as ByteSource and ByteSink, plus memory-backed and dropping variants.
 * Every system call interrupted by a signal is retried, and any other failure becomes an IoError
 * carrying the path or name and errno. Close clears the descriptor before closing it, so a second
 * Close, a later destructor or a read or write after Close never touches the old descriptor.
 * Standard output is wrapped like a file but never closed by its sink.
 */
#include "platform/byte_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/errors.h"

namespace qvb {
namespace {

class FileSource : public ByteSource {
 public:
  FileSource(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  // Closes here only when Close was not called; a close error is ignored, since a destructor
  // cannot throw.
  ~FileSource() override {
    if (fd_ >= 0) ::close(fd_);
  }

  size_t Read(char* buf, size_t n) override {
    // After Close the descriptor is -1, and reading reports EBADF instead of calling read on it.
    if (fd_ < 0) throw IoError("cannot read", path_, EBADF);
    for (;;) {
      ssize_t got = ::read(fd_, buf, n);
      // A return of 0 is passed on as the end of the source.
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) throw IoError("cannot read", path_, errno);
    }
  }

  void Close() override {
    if (fd_ < 0) return;
    // Cleared first, so even a failing close is never retried, here or in the destructor.
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw IoError("cannot close", path_, errno);
  }

  const std::string& Name() const override { return path_; }

  size_t SizeHint() const override {
    struct stat st;
    // Only regular files give a hint: the size minus the current offset, so a 1000-byte file read
    // up to offset 200 gives 800. Pipes, failures and an offset at or past the end give 0.
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    return at < 0 || st.st_size <= at ? 0
                                      : static_cast<size_t>(st.st_size - at);
  }

 private:
  int fd_;
  std::string path_;
};

class FileSink : public ByteSink {
 public:
  FileSink(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~FileSink() override {
    if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
  }

  void Write(const char* buf, size_t n) override {
    if (fd_ < 0) throw IoError("cannot write", path_, EBADF);
    // write may take fewer bytes than asked: with n = 10 and put = 4, the loop goes on with the
    // remaining 6.
    while (n > 0) {
      ssize_t put = ::write(fd_, buf, n);
      if (put < 0) {
        if (errno == EINTR) continue;
        throw IoError("cannot write", path_, errno);
      }
      buf += put;
      n -= static_cast<size_t>(put);
    }
  }

  void Close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    // The descriptor is still marked closed, so later writes throw EBADF.
    if (fd == STDOUT_FILENO) return;  // the process's, not ours to close
    if (::close(fd) != 0) throw IoError("cannot close", path_, errno);
  }

  const std::string& Name() const override { return path_; }

 private:
  int fd_;
  std::string path_;
};

class StringSource : public ByteSource {
 public:
  StringSource(std::string bytes, std::string name)
      : bytes_(std::move(bytes)), name_(std::move(name)) {}
  size_t Read(char* buf, size_t n) override {
    // pos_ never passes the size, so at the end `take` is 0, which signals the end of the source.
    size_t take = std::min(n, bytes_.size() - pos_);
    std::memcpy(buf, bytes_.data() + pos_, take);
    pos_ += take;
    return take;
  }
  void Close() override {}
  const std::string& Name() const override { return name_; }
  size_t SizeHint() const override { return bytes_.size() - pos_; }

 private:
  std::string bytes_;
  size_t pos_ = 0;
  std::string name_;
};

class StringSink : public ByteSink {
 public:
  StringSink(std::string* out, std::string name)
      : out_(out), name_(std::move(name)) {}
  // `out_` must outlive the sink; bytes are only appended.
  void Write(const char* buf, size_t n) override { out_->append(buf, n); }
  void Close() override {}
  const std::string& Name() const override { return name_; }

 private:
  std::string* out_;
  std::string name_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const std::string& path) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor out of programs started with exec.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw IoError("cannot open", path, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // errno is saved before close, which may overwrite it.
    int e = errno;
    ::close(fd);
    throw IoError("cannot open", path, e);
  }
  // A directory opens read-only without error, so it is rejected here with EISDIR rather than
  // failing at the first read.
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw IoError("cannot open", path, EISDIR);
  }
  return std::make_unique<FileSource>(fd, path);
}

std::unique_ptr<ByteSink> CreateFileSink(const std::string& path,
                                         const std::string& name) {
  const std::string& shown = name.empty() ? path : name;
  int fd;
  do {
    // Mode 0666 is further limited by the process umask.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw IoError("cannot create", shown, errno);
  return std::make_unique<FileSink>(fd, shown);
}

std::unique_ptr<ByteSink> StandardOutputSink() {
  return std::make_unique<FileSink>(STDOUT_FILENO, "standard output");
}

namespace {

class DroppingSink : public ByteSink {
 public:
  void Write(const char*, size_t) override {}
  void Close() override {}
  const std::string& Name() const override { return name_; }

 private:
  // Name returns a reference, so the name is kept in a member.
  std::string name_ = "<nothing>";
};

}  // namespace

std::unique_ptr<ByteSink> NullSink() {
  return std::make_unique<DroppingSink>();
}

std::unique_ptr<ByteSource> MemorySource(std::string bytes, std::string name) {
  return std::make_unique<StringSource>(std::move(bytes), std::move(name));
}

std::unique_ptr<ByteSink> MemorySink(std::string* out, std::string name) {
  return std::make_unique<StringSink>(out, std::move(name));
}

}  // namespace qvb
