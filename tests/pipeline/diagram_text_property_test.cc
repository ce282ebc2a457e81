// The property that the written diagram keeps its text and its lines: the
// real engine draws generated bodies full of UTF-8 (accented Latin, CJK
// wide characters, emoji, combining marks, every byte that equals a box
// code) or GBK text, the writer writes them, and then every row takes the
// columns of the top row on screen, every frame character stands in the
// column the engine gave it, and every byte of the body's text placed in
// the diagram is written unchanged, in order.
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "body_generator.h"
#include "engine/diagram_engine.h"
#include "gtest/gtest.h"
#include "pipeline/body_collector.h"
#include "pipeline/diagram_frame.h"
#include "pipeline/diagram_writer.h"
#include "pipeline_fixture.h"
#include "testing/terminal_columns.h"

namespace qvb {
namespace {

// The real engine's diagram of `body` (bytes widened one to one, as the
// client sends them) narrowed back to bytes, with where each piece of text
// went.
std::string DrawBody(std::string_view body, std::vector<PlacedText>* trace) {
  std::u16string units;
  for (unsigned char c : body) units += static_cast<char16_t>(c);
  const std::u16string diagram = DrawDiagram(units, trace);
  std::string bytes;
  for (char16_t c : diagram) bytes += static_cast<char>(c & 0xFF);
  return bytes;
}

// The cells a piece of text takes: its label's, or its source units'.
size_t Length(const PlacedText& p) {
  return p.label.empty() ? p.end - p.begin : p.label.size();
}

// Empty when the written rows keep the diagram's text and lines, else the
// first fault found.
std::string CheckWritten(const std::string& body, const std::string& diagram,
                         const std::vector<PlacedText>& trace,
                         const std::string& written, TextMode mode) {
  const size_t width = RowWidth(diagram);
  std::vector<bool> text(diagram.size(), false);
  for (const PlacedText& p : trace) {
    for (size_t i = 0; i < Length(p); ++i)
      text[p.row * width + p.col + i] = true;
  }
  const size_t half = mode == TextMode::GbMode ? 0 : 11;
  // Where each byte of the diagram that is not frame went in `written`.
  std::vector<size_t> written_at(diagram.size(), std::string::npos);
  size_t at = 0;
  for (size_t row = 0; row < diagram.size(); row += width) {
    const size_t row_start = at;
    auto columns_so_far = [&] {
      const std::string_view bytes(written.data() + row_start, at - row_start);
      return Columns(mode == TextMode::GbMode ? GbkToUtf8(bytes)
                                              : std::string(bytes));
    };
    const std::string where = " in row " + std::to_string(row / width);
    for (size_t col = 0; col < width; ++col) {
      const size_t i = row + col;
      const unsigned char byte = diagram[i];
      const bool frame = !text[i] && BoxArms(byte) != 0;
      if (at >= written.size()) return "row cut short" + where;
      if (!frame) {
        if (written[at] != diagram[i]) {
          return "byte " + std::to_string(byte) + " at column " +
                 std::to_string(col) + where + " not written unchanged";
        }
        written_at[i] = at++;
        continue;
      }
      while (at < written.size() && written[at] == ' ') ++at;  // padding
      size_t k = 0;
      while (kBoxCodeBytes[k] != byte) ++k;
      if (written.compare(at, kBoxGlyphs[half + k].size(),
                          kBoxGlyphs[half + k]) != 0) {
        return "no glyph for the frame at column " + std::to_string(col) +
               where;
      }
      if (columns_so_far() != col) {
        return "frame at column " + std::to_string(col) + where +
               " stands at display column " + std::to_string(columns_so_far());
      }
      at += kBoxGlyphs[half + k].size();
    }
    while (at < written.size() && written[at] == ' ') ++at;
    if (columns_so_far() != width) {
      return "row " + std::to_string(row / width) + " takes " +
             std::to_string(columns_so_far()) + " columns, not " +
             std::to_string(width);
    }
    if (written.compare(at, 2, "\r\n") != 0) return "row not ended" + where;
    at += 2;
  }
  if (at != written.size()) return "bytes after the last row";
  // The body's text, placement by placement in the body's order.
  uint32_t body_at = 0;
  for (const PlacedText& p : trace) {
    if (!p.label.empty()) continue;
    if (p.begin < body_at) return "the engine placed text out of order";
    body_at = p.end;
    for (uint32_t u = p.begin; u < p.end; ++u) {
      const size_t i = p.row * width + p.col + (u - p.begin);
      const char want =
          static_cast<unsigned char>(body[u]) <= 0x20 ? ' ' : body[u];
      if (written[written_at[i]] != want) return "body text changed";
    }
  }
  return "";
}

void CheckMode(TextMode mode, const std::vector<std::string>& pool,
               uint32_t seed) {
  BodyGenerator generator(seed, pool);
  // Text bytes equal to box codes, and those among them with another one
  // right under them, where the frame test has work to do.
  size_t colliding = 0, stacked = 0;
  for (int round = 0; round < 400; ++round) {
    const std::string body = NormaliseBody(generator.Body());
    std::vector<PlacedText> trace;
    const std::string diagram = DrawBody(body, &trace);
    const std::string written = WrittenDiagram(diagram, mode);
    const std::string fault = CheckWritten(body, diagram, trace, written, mode);
    ASSERT_EQ(fault, "") << "round " << round << ", body:\n"
                         << body << "\nwritten:\n"
                         << (mode == TextMode::GbMode ? GbkToUtf8(written)
                                                      : written);
    const size_t width = RowWidth(diagram);
    const std::vector<uint8_t> frame = FrameBytes(diagram, width);
    for (size_t i = 0; i < diagram.size(); ++i) {
      const auto box = [&](size_t k) {
        return BoxArms(static_cast<unsigned char>(diagram[k])) != 0 &&
               !frame[k];
      };
      if (!box(i)) continue;
      ++colliding;
      stacked += i + width < diagram.size() && box(i + width);
    }
  }
  EXPECT_GT(colliding, 10000u);
  EXPECT_GT(stacked, 100u);
}

TEST(DiagramTextPropertyTest, Utf8TextStaysWholeAndInLine) {
  const std::vector<std::string> pool = Utf8Pool();
  ASSERT_GT(pool.size(), 1000u);
  CheckMode(TextMode::Utf8Mode, pool, 1);
}

TEST(DiagramTextPropertyTest, GbkTextStaysWholeAndInLine) {
  const std::vector<std::string> pool = GbkPool();
  ASSERT_GT(pool.size(), 1000u);
  CheckMode(TextMode::GbMode, pool, 2);
}

}  // namespace
}  // namespace qvb
