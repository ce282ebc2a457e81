/*
 * Asks stat, which follows symbolic links, whether a path names a regular file.
 */
#include "platform/file_exists.h"

#include <sys/stat.h>

namespace qvb {

bool FileExists(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode);
}

}  // namespace qvb
