// The files a conversion of several paths covers, and where each one's
// diagram file goes.
#ifndef QVB_CLI_SOURCE_TREE_H_
#define QVB_CLI_SOURCE_TREE_H_

#include <string>
#include <vector>

namespace qvb {

struct TreeFile {
  std::string source;  // the path to read
  std::string output;  // below the output folder, ending in ".ns.txt"
};

// Lists the files to convert for `paths`, in the order given and, below a
// folder, by name:
// - A file named stands for itself, whatever its suffix; its diagram file
//   is its name plus ".ns.txt".
// - A folder stands for every file below it whose name ends in .c, .cc,
//   .cpp, .cxx, .h, .hh, .hpp or .hxx (in any case), links followed and
//   each folder walked once, so links that loop end; the diagram file of
//   `D/a/b.c` is `a/b.c.ns.txt`. Nothing in `output_dir` (by identity, so
//   an output folder inside the tree is never converted again) is listed.
// Output paths never climb out of the output folder. What cannot be read
// or looked at (stat fails: a path longer than PATH_MAX, a folder that
// cannot be searched), or would share another file's diagram file, becomes
// a line of `problems` ("PATH: reason") and is left out; only a link to
// nothing whose name has none of those suffixes is passed over in silence.
std::vector<TreeFile> ListSourceTree(const std::vector<std::string>& paths,
                                     const std::string& output_dir,
                                     std::vector<std::string>* problems);

}  // namespace qvb

#endif  // QVB_CLI_SOURCE_TREE_H_
