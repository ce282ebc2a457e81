// A private temporary folder for one test, removed with its files.
#ifndef QVB_TESTS_ENCODING_TEMP_DIR_H_
#define QVB_TESTS_ENCODING_TEMP_DIR_H_

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace qvb {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/qvb_encoding_XXXXXX";
    path_ = mkdtemp(tmpl);
    path_ += '/';
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  // With the trailing '/'.
  const std::string& path() const { return path_; }

  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ + name, std::ios::binary) << bytes;
    return path_ + name;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::string path_;
};

}  // namespace qvb

#endif  // QVB_TESTS_ENCODING_TEMP_DIR_H_
