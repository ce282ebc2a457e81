/*
 * Turns the given paths into a list of source files, each paired with its diagram name: its path
 * below the named folder plus .ns.txt. Walk holds the state of one listing: the output folder's
 * identity, the folders visited, the diagram names taken and the files found. Unreadable paths and
 * name clashes become "PATH: reason" problems instead of stopping the walk.
 */
#include "cli/source_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace qvb {
namespace {

using Identity = std::pair<dev_t, ino_t>;

bool HasSourceSuffix(const std::string& name) {
  static const char* const kSuffixes[] = {".c", ".cc", ".cpp", ".cxx",
                                          ".h", ".hh", ".hpp", ".hxx"};
  const size_t dot = name.rfind('.');
  // A leading dot alone, as in .c or .hidden, is no suffix.
  if (dot == std::string::npos || dot == 0) return false;
  std::string suffix = name.substr(dot);
  // Case is folded, so A.C and x.HPP count as sources.
  for (char& c : suffix) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const char* s : kSuffixes) {
    if (suffix == s) return true;
  }
  return false;
}

// A link whose target does not exist: not a file the user asked for,
// unless its name says it is a source.
bool LeadsNowhere(const std::string& path, int stat_errno) {
  struct stat st;
  return stat_errno == ENOENT && ::lstat(path.c_str(), &st) == 0 &&
         S_ISLNK(st.st_mode);
}

std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

class Walk {
 public:
  Walk(const std::string& output_dir, std::vector<std::string>* problems)
      : problems_(problems) {
    struct stat st;
    if (::stat(output_dir.c_str(), &st) == 0) {
      // Only when the output folder exists; otherwise output_ keeps its initial value.
      output_ = Identity(st.st_dev, st.st_ino);
    }
  }

  void AddPath(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      Problem(path, std::strerror(errno));
      return;
    }
    if (S_ISDIR(st.st_mode)) {
      std::string dir = path;
      while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
      Folder(dir, "", st);
    } else {
      // A file named directly is taken whatever its suffix, under its base name: src/x.txt gives
      // x.txt.ns.txt.
      Add(path, BaseName(path));
    }
  }

  std::vector<TreeFile> Take() { return std::move(files_); }

 private:
  void Problem(const std::string& path, const std::string& reason) {
    problems_->push_back(path + ": " + reason);
  }

  void Add(const std::string& source, const std::string& relative) {
    const std::string output = relative + ".ns.txt";
    // The first source with a diagram name keeps it and a later one is reported and left out:
    // a/b.c named directly and again through folder a would both be b.c.ns.txt.
    auto [at, fresh] = outputs_.emplace(output, source);
    if (!fresh) {
      Problem(source, "left out: its diagram file would be " + output +
                          ", as that of " + at->second);
      return;
    }
    files_.push_back(TreeFile{source, output});
  }

  // `relative` is the folder's path below the folder named ("" or "a/b/").
  void Folder(const std::string& dir, const std::string& relative,
              const struct stat& st) {
    const Identity id(st.st_dev, st.st_ino);
    // Folders are keyed by device and inode, so the output folder is skipped and a folder reached
    // twice, through links or a cycle, is walked once.
    if (id == output_ || !visited_.insert(id).second) return;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
      Problem(dir, std::strerror(errno));
      return;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    // Sorted so that the list, and the order of problems, do not depend on readdir's order.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string path = dir == "/" ? "/" + name : dir + "/" + name;
      struct stat entry;
      // stat follows links, so a link to a folder or a source is taken like the real thing.
      if (::stat(path.c_str(), &entry) != 0) {
        // A dangling link with a name that is not a source is passed over silently; any other stat
        // failure is reported.
        if (!LeadsNowhere(path, errno) || HasSourceSuffix(name)) {
          Problem(path, std::strerror(errno));
        }
        continue;
      }
      if (S_ISDIR(entry.st_mode)) {
        Folder(path, relative + name + "/", entry);
      } else if (S_ISREG(entry.st_mode) && HasSourceSuffix(name)) {
        Add(path, relative + name);
      }
    }
  }

  std::vector<std::string>* problems_;
  Identity output_{static_cast<dev_t>(-1), static_cast<ino_t>(-1)};
  std::set<Identity> visited_;
  std::map<std::string, std::string> outputs_;
  std::vector<TreeFile> files_;
};

}  // namespace

std::vector<TreeFile> ListSourceTree(const std::vector<std::string>& paths,
                                     const std::string& output_dir,
                                     std::vector<std::string>* problems) {
  Walk walk(output_dir, problems);
  for (const std::string& path : paths) walk.AddPath(path);
  return walk.Take();
}

}  // namespace qvb
