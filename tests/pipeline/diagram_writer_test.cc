#include "pipeline/diagram_writer.h"

#include <string>

#include "gtest/gtest.h"
#include "pipeline_fixture.h"

namespace qvb {
namespace {

std::string Write(const std::string& diagram, TextMode mode) {
  std::string out;
  RunState state = MemoryRun("", &out, mode);
  FillBoxTables(state);
  state.diagram_text = diagram;
  WriteDiagram(state);
  EXPECT_EQ(state.diagram_text, diagram);
  return Flushed(state, out);
}

const std::string kExample = "\xDA\xC4\xC4\xBF\xB3" "ab" "\xB3\xC0\xC4\xC4\xD9";

TEST(DiagramWriterTest, WorkedExample) {
  EXPECT_EQ(Write(kExample, TextMode::Utf8Mode),
            "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90\r\n"
            "\xE2\x94\x82" "ab" "\xE2\x94\x82\r\n"
            "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98\r\n");
  EXPECT_EQ(Write(kExample, TextMode::GbMode),
            "\xA9\xB0\xA9\xA4\xA9\xA4\xA9\xB4\r\n"
            "\xA9\xA6" "ab" "\xA9\xA6\r\n"
            "\xA9\xB8\xA9\xA4\xA9\xA4\xA9\xBC\r\n");
  EXPECT_EQ(Write(kExample + "x", TextMode::GbMode),
            "\xA9\xB0\xA9\xA4\xA9\xA4\xA9\xB4\r\n"
            "\xA9\xA6" "ab" "\xA9\xA6\r\n"
            "\xA9\xB8\xA9\xA4\xA9\xA4\xA9\xBC\r\n"
            "x\r\n");
}

TEST(DiagramWriterTest, Cases) {
  struct Case {
    const char* name;
    std::string diagram;
    TextMode mode;
    std::string written;
  } cases[] = {
      {"empty text is one empty line", "", TextMode::Utf8Mode, "\r\n"},
      {"no 191: one raw line", "\xB3" "a\xC4", TextMode::Utf8Mode,
       "\xB3" "a\xC4\r\n"},
      {"only 191 is the last byte: one raw line", "\xDA\xC4\xBF",
       TextMode::GbMode, "\xDA\xC4\xBF\r\n"},
      {"starts with 191: one byte per row", "\xBF" "a\xB3", TextMode::GbMode,
       "\xA9\xB4\r\na\r\n\xA9\xA6\r\n"},
      {"other high bytes unchanged", "\xBF\x80\xFF\xE4", TextMode::Utf8Mode,
       "\xE2\x94\x90\r\n\x80\r\n\xFF\r\n\xE4\r\n"},
      {"later 191 mapped inside rows", "a\xBF\xBF" "b", TextMode::GbMode,
       "a\xA9\xB4\r\n\xA9\xB4" "b\r\n"},
      {"every code in both halves",
       "\xBF\xB3\xB4\xC0\xC1\xC2\xC3\xC4\xC5\xD9\xDA", TextMode::Utf8Mode,
       "\xE2\x94\x90\r\n\xE2\x94\x82\r\n\xE2\x94\xA4\r\n\xE2\x94\x94\r\n"
       "\xE2\x94\xB4\r\n\xE2\x94\xAC\r\n\xE2\x94\x9C\r\n\xE2\x94\x80\r\n"
       "\xE2\x94\xBC\r\n\xE2\x94\x98\r\n\xE2\x94\x8C\r\n"},
      {"every code in GB2312",
       "\xBF\xB3\xB4\xC0\xC1\xC2\xC3\xC4\xC5\xD9\xDA", TextMode::GbMode,
       "\xA9\xB4\r\n\xA9\xA6\r\n\xA9\xC8\r\n\xA9\xB8\r\n\xA9\xD8\r\n"
       "\xA9\xD0\r\n\xA9\xC0\r\n\xA9\xA4\r\n\xA9\xE0\r\n\xA9\xBC\r\n"
       "\xA9\xB0\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Write(c.diagram, c.mode), c.written) << c.name;
  }
}

TEST(DiagramWriterTest, RowWidthIsThePositionOfTheFirst191) {
  EXPECT_EQ(RowWidth(""), 0u);
  EXPECT_EQ(RowWidth("abc"), 0u);
  EXPECT_EQ(RowWidth("\xBF"), 1u);
  EXPECT_EQ(RowWidth("ab\xBF\xBF"), 3u);
}

}  // namespace
}  // namespace qvb
