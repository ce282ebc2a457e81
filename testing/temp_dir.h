// A private temporary folder for one test, removed with its files.
#ifndef QVB_TESTING_TEMP_DIR_H_
#define QVB_TESTING_TEMP_DIR_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "testing/files.h"

namespace qvb {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/qvb-test-XXXXXX";
    path_ = ::mkdtemp(tmpl);
    path_ += '/';
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // With the trailing '/'.
  const std::string& path() const { return path_; }

  // Writes `bytes` as `name` in the folder; returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ + name, std::ios::binary) << bytes;
    return path_ + name;
  }
  // The bytes of `name` in the folder, empty when there is no such file.
  std::string Read(const std::string& name) const {
    return ReadFile(path_ + name);
  }

 private:
  std::string path_;
};

}  // namespace qvb

#endif  // QVB_TESTING_TEMP_DIR_H_
