// The existence test the conversion command makes before it reads a file.
#ifndef QVB_PLATFORM_FILE_EXISTS_H_
#define QVB_PLATFORM_FILE_EXISTS_H_

#include <string>

namespace qvb {

// True when `path` (relative paths against the current directory) names a
// regular file, following symbolic links. A directory, a missing path and
// special files (devices, pipes, which a read could hang on) give false.
bool FileExists(const std::string& path);

}  // namespace qvb

#endif  // QVB_PLATFORM_FILE_EXISTS_H_
