// The directory of the running executable, where the tool keeps its
// output file and its re-encoded copy.
#ifndef QVB_PLATFORM_PROGRAM_DIR_H_
#define QVB_PLATFORM_PROGRAM_DIR_H_

#include <string>

namespace qvb {

// Returns the directory part of the executable's full path, ending in '/'.
// Throws IoError when the path cannot be read.
std::string ProgramDir();

// Where the tool keeps its output files, ending in '/': `executable_dir` when a
// file can be created there; otherwise, as Windows redirects such writes to
// the user's own store, the user's data folder $XDG_DATA_HOME/quorvimble/
// (by default $HOME/.local/share/quorvimble/), created when missing.
// Throws IoError naming the data folder when it cannot be made.
std::string OutputDir(const std::string& executable_dir);

}  // namespace qvb

#endif  // QVB_PLATFORM_PROGRAM_DIR_H_
