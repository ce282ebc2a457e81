/*
 * Checks WriteDiagram byte for byte through the Write wrapper: rows are cut at the width RowWidth
 * gives, box codes become UTF-8 or GB2312 glyphs, and each row ends with CR LF. Text bytes that
 * merely equal box codes must come out whole, with UTF-8 cells padded by spaces so each row takes
 * as many screen columns as the top row. WrittenRows and Gb turn expected box drawings into the
 * bytes the writer should emit.
 */
#include "pipeline/diagram_writer.h"

#include <string>
#include <vector>

#include "box_grid.h"
#include "gtest/gtest.h"
#include "pipeline_fixture.h"

namespace qvb {
namespace {

std::string Write(const std::string& diagram, TextMode mode) {
  return WrittenDiagram(diagram, mode);
}

// Ten bytes whose first 191 is at index 3, so rows are four wide: a top edge, a border around
// "ab", and a bottom edge.
const std::string kExample =
    "\xDA\xC4\xC4\xBF\xB3"
    "ab"
    "\xB3\xC0\xC4\xC4\xD9";

TEST(DiagramWriterTest, WorkedExample) {
  EXPECT_EQ(Write(kExample, TextMode::Utf8Mode),
            "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90\r\n"
            "\xE2\x94\x82"
            "ab"
            "\xE2\x94\x82\r\n"
            "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98\r\n");
  EXPECT_EQ(Write(kExample, TextMode::GbMode),
            "\xA9\xB0\xA9\xA4\xA9\xA4\xA9\xB4\r\n"
            "\xA9\xA6"
            "ab"
            "\xA9\xA6\r\n"
            "\xA9\xB8\xA9\xA4\xA9\xA4\xA9\xBC\r\n");
  // An eleventh byte makes a short last row, written as that one byte and CR LF with no padding.
  EXPECT_EQ(Write(kExample + "x", TextMode::GbMode),
            "\xA9\xB0\xA9\xA4\xA9\xA4\xA9\xB4\r\n"
            "\xA9\xA6"
            "ab"
            "\xA9\xA6\r\n"
            "\xA9\xB8\xA9\xA4\xA9\xA4\xA9\xBC\r\n"
            "x\r\n");
}

// With no 191, or with 191 only as the last byte, the text is one line written unchanged, box
// codes included; a 191 at the start makes rows one byte wide, and there every code is drawn as
// its glyph.
TEST(DiagramWriterTest, Cases) {
  struct Case {
    const char* name;
    std::string diagram;
    TextMode mode;
    std::string written;
  } cases[] = {
      {"empty text is one empty line", "", TextMode::Utf8Mode, "\r\n"},
      {"no 191: one raw line",
       "\xB3"
       "a\xC4",
       TextMode::Utf8Mode,
       "\xB3"
       "a\xC4\r\n"},
      {"only 191 is the last byte: one raw line", "\xDA\xC4\xBF",
       TextMode::GbMode, "\xDA\xC4\xBF\r\n"},
      {"starts with 191: one byte per row",
       "\xBF"
       "a\xB3",
       TextMode::GbMode, "\xA9\xB4\r\na\r\n\xA9\xA6\r\n"},
      {"other high bytes unchanged", "\xBF\x80\xFF\xE4", TextMode::Utf8Mode,
       "\xE2\x94\x90\r\n\x80\r\n\xFF\r\n\xE4\r\n"},
      {"later 191 mapped inside rows",
       "a\xBF\xBF"
       "b",
       TextMode::GbMode,
       "a\xA9\xB4\r\n\xA9\xB4"
       "b\r\n"},
      {"every code in both halves",
       "\xBF\xB3\xB4\xC0\xC1\xC2\xC3\xC4\xC5\xD9\xDA", TextMode::Utf8Mode,
       "\xE2\x94\x90\r\n\xE2\x94\x82\r\n\xE2\x94\xA4\r\n\xE2\x94\x94\r\n"
       "\xE2\x94\xB4\r\n\xE2\x94\xAC\r\n\xE2\x94\x9C\r\n\xE2\x94\x80\r\n"
       "\xE2\x94\xBC\r\n\xE2\x94\x98\r\n\xE2\x94\x8C\r\n"},
      {"every code in GB2312", "\xBF\xB3\xB4\xC0\xC1\xC2\xC3\xC4\xC5\xD9\xDA",
       TextMode::GbMode,
       "\xA9\xB4\r\n\xA9\xA6\r\n\xA9\xC8\r\n\xA9\xB8\r\n\xA9\xD8\r\n"
       "\xA9\xD0\r\n\xA9\xC0\r\n\xA9\xA4\r\n\xA9\xE0\r\n\xA9\xBC\r\n"
       "\xA9\xB0\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Write(c.diagram, c.mode), c.written) << c.name;
  }
}

// The written rows of `grid` without their CR LF.
std::vector<std::string> WrittenRows(const std::vector<std::string>& grid,
                                     TextMode mode) {
  const std::string written = Write(Grid(grid), mode);
  std::vector<std::string> rows;
  // Assumes every row, the last included, ends with CR LF, so each piece between two of them is
  // one row.
  for (size_t at = 0; at < written.size();) {
    const size_t end = written.find("\r\n", at);
    rows.push_back(written.substr(at, end - at));
    at = end + 2;
  }
  return rows;
}

// `utf8` with each UTF-8 box-drawing character turned into its GB2312
// glyph and every other byte kept.
std::string Gb(const std::string& utf8) {
  std::string out;
  // kBoxGlyphs holds the eleven GB2312 glyphs first and their UTF-8 forms from index 11 on, in the
  // same order, so a 3-byte match at 11 + k is replaced by entry k.
  for (size_t i = 0; i < utf8.size();) {
    size_t k = 0;
    while (k < 11 && utf8.compare(i, 3, kBoxGlyphs[11 + k]) != 0) ++k;
    if (k < 11) {
      out += kBoxGlyphs[k];
      i += 3;
    } else {
      out += utf8[i++];
    }
  }
  return out;
}

// Every UTF-8 character whose bytes equal box codes comes out whole, and
// its cell is padded by the columns it is short of its bytes, so that the
// right border stands where the top row's corner does.
TEST(DiagramWriterTest, Utf8TextThatEqualsBoxCodesStaysWholeAndInLine) {
  struct Case {
    std::string text;
    size_t columns;
  } cases[] = {
      {"é", 1},  {"ó", 1},  {"ô", 1},      {"ÿ", 1}, {"ñ", 1}, {"ü", 1},
      {"Ä", 1},  {"ā", 1},  {"Ŀ", 1},      {"Ĵ", 1}, {"Ł", 1}, {"ų", 1},
      {"¿", 1},  {"³", 1},  {"´", 1},      {"ٳ", 1}, {"ڿ", 1}, {"a\u0333", 1},
      {"乳", 2}, {"俿", 2}, {"\u4CF4", 2}, {"😳", 2}, {"💿", 2}, {"ó³ĿĴ", 4},
  };
  for (const Case& c : cases) {
    // Two dashes cover the spaces and one dash each byte of text, so the text row has as many
    // bytes as the top row; the writer pads by bytes minus columns, e.g. "乳" is 3 bytes in 2
    // columns, so one space goes before the right border.
    std::string line = "──";
    for (size_t i = 0; i < c.text.size(); ++i) line += "─";
    const std::vector<std::string> written =
        WrittenRows({"┌" + line + "┐", "│ " + c.text + " │", "└" + line + "┘"},
                    TextMode::Utf8Mode);
    const std::string pad(c.text.size() - c.columns, ' ');
    EXPECT_EQ(written, (std::vector<std::string>{
                           "┌" + line + "┐", "│ " + c.text + " " + pad + "│",
                           "└" + line + "┘"}))
        << c.text;
  }
}

// Padding goes before the border that closes each cell, not at the row's end: "中" is 3 bytes in 2
// columns and "é" 2 bytes in 1, so each cell gains one space. A lone 0x80 or a cut-off lead byte
// counts one column and needs none; a lead byte equal to a box code against the border is drawn as
// that box, and one at a row's end is never joined with the next row's first byte.
TEST(DiagramWriterTest, Utf8CellsArePaddedBeforeTheirOwnRightBorder) {
  struct Case {
    const char* name;
    std::vector<std::string> grid;
    std::vector<std::string> written;
  } cases[] = {
      {"each cell of a row is padded on its own",
       {"┌───────────┬──────┐",  //
        "│x = \"中\"; │café │",  //
        "└───────────┴──────┘"},
       {"┌───────────┬──────┐",    //
        "│x = \"中\";  │café  │",  //
        "└───────────┴──────┘"}},
      {"three ô stacked in one column stay text",
       {"┌──────┐",  //
        "│ô    │",   //
        "│ô    │",   //
        "│ô    │",   //
        "└──────┘"},
       {"┌──────┐",  //
        "│ô     │",  //
        "│ô     │",  //
        "│ô     │",  //
        "└──────┘"}},
      {"a byte that starts no character counts one column",
       {"┌──────┐",           //
        "│a\x80\xE4\xB8 b│",  //
        "└──────┘"},
       {"┌──────┐",           //
        "│a\x80\xE4\xB8 b│",  //
        "└──────┘"}},
      {"a lone lead byte against the border is drawn as a box, as before",
       {"┌──┐",     //
        "│a\xC3│",  //
        "└──┘"},
       {"┌──┐",  //
        "│a├│",  //
        "└──┘"}},
      {"a character is never read across the end of a row",
       {"┌─┐",     //
        "│a\xC3",  //
        "\xA9┘ ",  //
        "└─┘"},
       {"┌─┐",     //
        "│a├",     //
        "\xA9┘ ",  //
        "└─┘"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrittenRows(c.grid, TextMode::Utf8Mode), c.written) << c.name;
  }
}

// GBK text keeps its pairs whatever bytes they hold, the trail 40-7E of
// the GBK extension included; GBK characters take as many columns as
// bytes, so nothing is padded.
TEST(DiagramWriterTest, GbkTextThatEqualsBoxCodesStaysWhole) {
  const std::vector<std::string> grid = {
      "┌──────────────┐",                                      //
      "│\xC4\xE3\xBA\xC3\xB4\xF3 \xC0\xB4\xBF\xB4 \xC5\xC4│",  // 你好大 来看 拍
      "│\xC3\xB3\xD9\xBF\xC4\x61\xDA\xB3 ab   │",              // 贸倏腶诔
      "└──────────────┘"};
  EXPECT_EQ(WrittenRows(grid, TextMode::GbMode),
            (std::vector<std::string>{
                Gb("┌──────────────┐"),
                Gb("│") + "\xC4\xE3\xBA\xC3\xB4\xF3 \xC0\xB4\xBF\xB4 \xC5\xC4" +
                    Gb("│"),
                Gb("│") + "\xC3\xB3\xD9\xBF\xC4\x61\xDA\xB3 ab   " + Gb("│"),
                Gb("└──────────────┘")}));
  // The same bytes in UTF-8 mode are mostly not UTF-8, and their box codes
  // are drawn as they always were; C3 B4 happens to be "ô".
  EXPECT_EQ(WrittenRows(grid, TextMode::Utf8Mode)[1],
            "│─\xE3\xBAô\xF3  └┤┐┤ ┼─│");
}

// The width is the index of the first 191 plus one, and zero when there is none: in "ab" followed
// by two 191 bytes the first sits at index 2, giving 3.
TEST(DiagramWriterTest, RowWidthIsThePositionOfTheFirst191) {
  EXPECT_EQ(RowWidth(""), 0u);
  EXPECT_EQ(RowWidth("abc"), 0u);
  EXPECT_EQ(RowWidth("\xBF"), 1u);
  EXPECT_EQ(RowWidth("ab\xBF\xBF"), 3u);
}

}  // namespace
}  // namespace qvb
