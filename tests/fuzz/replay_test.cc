// Every input that a fuzz target ever failed on (tests/data/fuzz/TARGET/),
// and every seed it starts from (fuzz/seeds.txt), run through its check
// once more, so that a fixed fault stays fixed without a fuzzer at hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "testing/files.h"

namespace qvb {

// GoogleTest names a parameter by what this prints, in the test list and
// in every failure, instead of the bytes of the object.
void PrintTo(const FuzzTarget& target, std::ostream* os) { *os << target.name; }

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = QVB_SOURCE_DIR;

void AddFiles(const fs::path& folder, const std::string& suffix,
              std::vector<fs::path>* files) {
  if (!fs::is_directory(folder)) return;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.ends_with(suffix) && name[0] != '.') {
      files->push_back(e.path());
    }
  }
}

// The findings and seeds of `target`, in a fixed order.
std::vector<fs::path> Inputs(std::string_view target) {
  std::vector<fs::path> files;
  AddFiles(kSourceDir / "tests/data/fuzz" / target, "", &files);
  std::ifstream seeds(kSourceDir / "fuzz/seeds.txt");
  std::string line;
  while (std::getline(seeds, line)) {
    std::istringstream fields(line);
    std::string name, folder, suffix;
    fields >> name >> folder >> suffix;
    if (name == target) AddFiles(kSourceDir / folder, suffix, &files);
  }
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzReplay : public testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzReplay, EveryFindingAndSeedPasses) {
  const FuzzTarget& target = GetParam();
  const std::vector<fs::path> inputs = Inputs(target.name);
  EXPECT_FALSE(inputs.empty()) << "no seeds for " << target.name;
  for (const fs::path& input : inputs) {
    EXPECT_EQ(target.check(ReadFile(input)), "") << input;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(FuzzTargets()),
                         [](const testing::TestParamInfo<FuzzTarget>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace qvb
