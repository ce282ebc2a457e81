#include "pipeline/diagram_frame.h"

#include <string>
#include <vector>

#include "box_grid.h"
#include "gtest/gtest.h"

namespace qvb {
namespace {

// FrameBytes of `diagram` as rows of '#' (frame) and '.' (not frame).
std::vector<std::string> FrameMap(const std::string& diagram, size_t width) {
  const std::vector<uint8_t> frame = FrameBytes(diagram, width);
  std::vector<std::string> rows;
  for (size_t i = 0; i < diagram.size(); ++i) {
    if (i % width == 0) rows.emplace_back();
    rows.back() += frame[i] ? '#' : '.';
  }
  return rows;
}

TEST(DiagramFrameTest, ArmsOfTheElevenCodes) {
  EXPECT_EQ(BoxArms(179), kArmUp | kArmDown);
  EXPECT_EQ(BoxArms(197), kArmUp | kArmDown | kArmLeft | kArmRight);
  EXPECT_EQ(BoxArms(218), kArmDown | kArmRight);
  int codes = 0;
  for (int b = 0; b < 256; ++b) codes += BoxArms(b) != 0;
  EXPECT_EQ(codes, 11);
}

TEST(DiagramFrameTest, FiguresOfSmallGrids) {
  struct Case {
    const char* name;
    std::vector<std::string> grid;
    std::vector<std::string> frame;
  } cases[] = {
      {"an engine frame is frame throughout, its text is not",
       {"┌──────┐",  //
        "│T x  F│",  //
        "├───┬──┤",  //
        "│a; │b;│",  //
        "└───┴──┘"},
       {"########",  //
        "#......#",  //
        "########",  //
        "#...#..#",  //
        "########"}},
      {"three ô stacked: the middle ├┤ meets on every arm, the figure is open",
       {"┌────┐",  //
        "│ô  │",   //
        "│ô  │",   //
        "│ô  │",   //
        "└────┘"},
       {"######",  //
        "#....#",  //
        "#....#",  //
        "#....#",  //
        "######"}},
      {"text that spells a closed figure is taken for frame",
       {"┌────┐",  //
        "│a\xDA\xBF"
        "b│",  //
        "│a\xC0\xD9"
        "b│",  //
        "└────┘"},
       {"######",  //
        "#.##.#",  //
        "#.##.#",  //
        "######"}},
      {"a closed figure apart from the border is frame",
       {"┌─────┐",  //
        "│┌─┐  │",  //
        "│└─┘  │",  //
        "└─────┘"},
       {"#######",  //
        "####..#",  //
        "####..#",  //
        "#######"}},
      {"an arm that meets nothing leaves the rest of the frame alone",
       {"┌──┬──┐",  //
        "│ab   │",  //
        "└─────┘"},
       {"###.###",  //
        "#.....#",  //
        "#######"}},
      {"stray codes in text join no frame",
       {"┌─────┐",  //
        "│├─ ┼ │",  //
        "└─────┘"},
       {"#######",  //
        "#.....#",  //
        "#######"}},
  };
  for (const Case& c : cases) {
    const std::string diagram = Grid(c.grid);
    const size_t width = diagram.size() / c.grid.size();
    EXPECT_EQ(FrameMap(diagram, width), c.frame) << c.name;
  }
}

// A text byte equal to any of the eleven codes, wherever it stands in a
// cell (against the left border, in the middle, against the right border,
// under and over the frame's lines), is never frame: the frame's arms never
// point into text, so its own arms there meet nothing.
TEST(DiagramFrameTest, ATextByteEqualToEachCodeIsNeverFrame) {
  for (int code : {179, 180, 191, 192, 193, 194, 195, 196, 197, 217, 218}) {
    for (size_t col = 1; col <= 3; ++col) {
      std::string text_row = Grid({"│   │"});
      text_row[col] = static_cast<char>(code);
      const std::string diagram = Grid({"┌───┐"}) + text_row + Grid({"├───┤"}) +
                                  text_row + text_row + Grid({"└───┘"});
      const std::vector<uint8_t> frame = FrameBytes(diagram, 5);
      for (size_t row : {1, 3, 4}) {
        EXPECT_FALSE(frame[row * 5 + col])
            << "code " << code << " at row " << row << " column " << col;
      }
      EXPECT_TRUE(frame[0] && frame[4] && frame[5] && frame[29])
          << "code " << code;
    }
  }
}

TEST(DiagramFrameTest, ArmsOutOfTheDiagramAreNotHeldAgainstTheirByte) {
  // Rows of two bytes: the 191 of the second row points left and down out
  // of the diagram; the one of the first row points left at 'a'.
  EXPECT_EQ(FrameMap("a\xBF\xBF"
                     "b",
                     2),
            (std::vector<std::string>{"..", "#."}));
  // A shorter last row: ┐ points down out of the diagram; ┌ points down
  // at a ─, which has no arm up.
  EXPECT_EQ(FrameMap(Grid({"┌┐"}) + Grid({"└"}), 2),
            (std::vector<std::string>{"##", "#"}));
  EXPECT_EQ(FrameMap(Grid({"┌┐"}) + Grid({"─"}), 2),
            (std::vector<std::string>{".#", "#"}));
  EXPECT_EQ(FrameMap("", 3), std::vector<std::string>{});
}

}  // namespace
}  // namespace qvb
