#include "app/output_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace qvb {

std::string ExecutableDir() {
  constexpr char kSelf[] = "/proc/self/exe";
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink(kSelf, buf.data(), buf.size());
    if (n < 0) throw IoError("cannot read", kSelf, errno);
    if (static_cast<size_t>(n) < buf.size()) {
      std::string path(buf.data(), static_cast<size_t>(n));
      return path.substr(0, path.rfind('/') + 1);
    }
    // The link may have been cut short; try again with more room.
    buf.resize(buf.size() * 2);
  }
}

namespace {

// Whether a file can be created in `dir`: the permission bits do not tell
// (root passes them; a read-only mount does not), so one is.
bool CanCreateIn(const std::string& dir) {
  std::string probe = dir + ".quorvimble-probe-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

}  // namespace

std::string OutputDir(const std::string& executable_dir) {
  if (CanCreateIn(executable_dir)) return executable_dir;
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data != nullptr && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : "") + "/.local/share";
  }
  const std::string dir = base + "/quorvimble";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) throw IoError("cannot create", dir, error.value());
  return dir + "/";
}

}  // namespace qvb
