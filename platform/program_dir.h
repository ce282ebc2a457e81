// The directory of the running executable, where the tool keeps its
// output file and its re-encoded copy.
#ifndef QVB_PLATFORM_PROGRAM_DIR_H_
#define QVB_PLATFORM_PROGRAM_DIR_H_

#include <string>

namespace qvb {

// Returns the directory part of the executable's full path, ending in '/'.
// Throws IoError when the path cannot be read.
std::string ProgramDir();

}  // namespace qvb

#endif  // QVB_PLATFORM_PROGRAM_DIR_H_
