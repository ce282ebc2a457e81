// A folder of our own for intermediate files.
#ifndef QVB_CLI_PRIVATE_TEMP_DIR_H_
#define QVB_CLI_PRIVATE_TEMP_DIR_H_

#include <string>

namespace qvb {

// Created under $TMPDIR (or /tmp) readable by the user alone, and removed
// with everything in it when the object goes, however the command ends:
// SIGINT and SIGTERM remove it too (InterruptCleanup), so it must hold
// files only.
class PrivateTempDir {
 public:
  // Throws IoError naming the folder it could not create the new one in.
  PrivateTempDir();
  ~PrivateTempDir();
  PrivateTempDir(const PrivateTempDir&) = delete;
  PrivateTempDir& operator=(const PrivateTempDir&) = delete;

  // With the trailing '/'.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int ticket_ = -1;  // on the list of InterruptCleanup
};

}  // namespace qvb

#endif  // QVB_CLI_PRIVATE_TEMP_DIR_H_
