#include "platform/program_dir.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/errors.h"

namespace qvb {

std::string ProgramDir() {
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

}  // namespace qvb
