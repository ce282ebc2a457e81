// Where the window writes x.ns.txt and its copies of the source: beside
// its executable, or in the user's data folder when an installation for
// everyone makes that folder the administrator's.
#ifndef QVB_APP_OUTPUT_DIR_H_
#define QVB_APP_OUTPUT_DIR_H_

#include <string>

namespace qvb {

// Returns the directory part of the executable's full path, ending in '/'.
// Throws IoError when the path cannot be read.
std::string ExecutableDir();

// Where the tool keeps its output files, ending in '/': `executable_dir`
// when a file can be created there (a build tree, a copy in the user's
// own folder); otherwise, as for an executable in /usr/bin, the user's
// data folder $XDG_DATA_HOME/quorvimble/ (by default
// $HOME/.local/share/quorvimble/, as the XDG base directories say),
// created when missing.
// Throws IoError naming the data folder when it cannot be made.
std::string OutputDir(const std::string& executable_dir);

}  // namespace qvb

#endif  // QVB_APP_OUTPUT_DIR_H_
