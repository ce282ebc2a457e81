// A file written beside the file it is to replace and put in its place
// only once it is complete, so that a run that fails part way leaves the
// old file as it was. What is not a regular file (a device, a FIFO, a
// socket, or a link to one) is written into directly instead: replacing
// /dev/null or a pipe's reader with a plain file is never what is meant.
#ifndef QVB_CLI_REPLACING_FILE_H_
#define QVB_CLI_REPLACING_FILE_H_

#include <string>

namespace qvb {

class ReplacingFile {
 public:
  // Creates an empty temporary file in the folder of `target` (of the file
  // it links to, when `target` is a symbolic link, so that the link stays),
  // unless `target` leads to something that exists and is neither a
  // regular file nor a folder, or is a path under /dev/ (/dev/stdout);
  // then path() is `target` itself.
  // Throws IoError "cannot create TARGET: reason".
  explicit ReplacingFile(const std::string& target);
  // Removes the temporary file unless Commit() ran. SIGINT and SIGTERM
  // remove it too (InterruptCleanup).
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Where to write the new content.
  const std::string& path() const { return temp_; }
  // The target as the caller named it: what messages about writing
  // path() name, as the user never named the temporary file.
  const std::string& target() const { return shown_; }

  // Whether path() is the target itself rather than a temporary file.
  bool direct() const { return direct_; }

  // Gives the temporary file the permissions of the file it replaces (or
  // those a newly created file gets) and renames it over the target; does
  // nothing when direct().
  // Throws IoError "cannot write TARGET: reason".
  void Commit();

 private:
  std::string shown_;     // the target as the user named it
  std::string resolved_;  // the file that is replaced
  std::string temp_;
  int ticket_ = -1;  // on the list of InterruptCleanup
  bool direct_ = false;
  bool committed_ = false;
};

}  // namespace qvb

#endif  // QVB_CLI_REPLACING_FILE_H_
