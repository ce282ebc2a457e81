// Golden outputs of the writer: each `<name>.diagram` in tests/data/pipeline
// is a diagram text as the engine drew it (one row a line, so that it can
// be read), and `<name>.txt` the bytes written from it, reviewed by eye in
// a terminal (`iconv -f gbk` for the GB2312 ones). Names starting with
// "gb_" are written in GbMode, the others in Utf8Mode. QVB_UPDATE_GOLDEN=1
// rewrites the expected files; review every change before committing it.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pipeline/diagram_writer.h"
#include "pipeline_fixture.h"
#include "testing/files.h"

namespace qvb {
namespace {

namespace fs = std::filesystem;

const fs::path kDir = fs::path(QVB_TEST_DATA) / "pipeline";

class GoldenWriting : public testing::TestWithParam<std::string> {};

TEST_P(GoldenWriting, MatchesReviewedOutput) {
  std::string diagram = ReadFile(kDir / (GetParam() + ".diagram"));
  ASSERT_FALSE(diagram.empty());
  diagram.erase(std::remove(diagram.begin(), diagram.end(), '\n'),
                diagram.end());
  const TextMode mode =
      GetParam().rfind("gb_", 0) == 0 ? TextMode::GbMode : TextMode::Utf8Mode;
  const std::string written = WrittenDiagram(diagram, mode);
  const fs::path expected = kDir / (GetParam() + ".txt");
  if (std::getenv("QVB_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(expected, std::ios::binary) << written;
  }
  EXPECT_EQ(written, ReadFile(expected));
}

INSTANTIATE_TEST_SUITE_P(Writer, GoldenWriting,
                         testing::ValuesIn(FileStems(kDir, ".diagram")),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace qvb
