// Reading the files a test works with: fixtures, golden files, outputs.
#ifndef QVB_TESTING_FILES_H_
#define QVB_TESTING_FILES_H_

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qvb {

// The bytes of the file at `path`, empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The names without extension of the files in `dir` whose extension is
// `extension` (with its dot), sorted: the cases of a folder of goldens.
inline std::vector<std::string> FileStems(const std::filesystem::path& dir,
                                          const std::string& extension) {
  std::vector<std::string> stems;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == extension) {
      stems.push_back(entry.path().stem());
    }
  }
  std::sort(stems.begin(), stems.end());
  return stems;
}

}  // namespace qvb

#endif  // QVB_TESTING_FILES_H_
