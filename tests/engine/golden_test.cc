// Golden diagrams: one small body per construct and per recovery case, each
// `<name>.body` in tests/data/engine with its reviewed `<name>.txt` (the
// diagram as UTF-8 rows). QVB_UPDATE_GOLDEN=1 rewrites the expected files;
// review every change by eye before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/diagram_engine.h"
#include "testing/diagram_checks.h"
#include "testing/files.h"

namespace qvb {
namespace {

namespace fs = std::filesystem;

const fs::path kDir = fs::path(QVB_TEST_DATA) / "engine";

class GoldenDiagram : public testing::TestWithParam<std::string> {};

TEST_P(GoldenDiagram, MatchesReviewedDrawing) {
  std::u16string body = Widen(ReadFile(kDir / (GetParam() + ".body")));
  std::vector<PlacedText> trace;
  std::u16string diagram = DrawDiagram(body, &trace);
  EXPECT_EQ(CheckDiagram(body, diagram, trace), "");
  std::string rows = ToUtf8Rows(diagram, trace);
  fs::path expected = kDir / (GetParam() + ".txt");
  if (std::getenv("QVB_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(expected, std::ios::binary) << rows;
  }
  EXPECT_EQ(rows, ReadFile(expected));
}

INSTANTIATE_TEST_SUITE_P(Engine, GoldenDiagram,
                         testing::ValuesIn(FileStems(kDir, ".body")),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace qvb
