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

#include "engine_drawing.h"
#include "gtest/gtest.h"
#include "pipeline/body_collector.h"
#include "pipeline/diagram_frame.h"
#include "pipeline/diagram_writer.h"
#include "pipeline_fixture.h"
#include "tests/testing/terminal_columns.h"

namespace qvb {
namespace {

// `gbk` in UTF-8, or "" when it does not convert.
std::string GbkToUtf8(std::string_view gbk) {
  iconv_t cd = iconv_open("UTF-8", "GB18030");
  std::string in(gbk), out(gbk.size() * 2 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  size_t src_left = in.size(), dst_left = out.size();
  const bool ok = iconv(cd, &src, &src_left, &dst, &dst_left) != (size_t)-1;
  iconv_close(cd);
  if (!ok) return "";
  out.resize(out.size() - dst_left);
  return out;
}

std::string Utf8Of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

bool HoldsBoxCode(std::string_view s) {
  for (char c : s) {
    if (BoxArms(static_cast<unsigned char>(c)) != 0) return true;
  }
  return false;
}

// Characters that hold bytes equal to box codes, and some that do not.
std::vector<std::string> Utf8Pool() {
  std::vector<std::string> pool;
  // Every two-byte character led by a box code (C2-C5, D9, DA), and every
  // one whose second byte is one (B3, B4, BF).
  for (char32_t c = 0x80; c < 0x800; ++c) {
    const std::string s = Utf8Of(c);
    if (HoldsBoxCode(s) && Columns(s) == 1) pool.push_back(s);
  }
  // CJK wide characters holding B3, B4 or BF, a few thousand of them.
  for (char32_t c = 0x4E00; c < 0x9FA0; ++c) {
    if (HoldsBoxCode(Utf8Of(c))) pool.push_back(Utf8Of(c));
  }
  for (char32_t c : {U'中', U'文', U'字', U'é', U'😳', U'💿', U'🌳', U'Ａ'}) {
    pool.push_back(Utf8Of(c));
  }
  pool.push_back("a\u0333");  // a combining mark whose second byte is B3
  return pool;
}

// GBK characters that hold bytes equal to box codes (as lead or trail, the
// GBK extension's trail bytes 40-7E included), each two columns wide.
std::vector<std::string> GbkPool() {
  std::vector<std::string> pool;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F || lead == 0xA9) continue;  // A9xx are box glyphs
      // Letters only among the ASCII trails, so that a pair never ends in
      // a quote, brace or backslash that C would read.
      if (trail < 0x80 && !std::isalpha(trail)) continue;
      const std::string s = {static_cast<char>(lead), static_cast<char>(trail)};
      if (!HoldsBoxCode(s)) continue;
      const std::string utf8 = GbkToUtf8(s);
      if (!utf8.empty() && Columns(utf8) == 2) pool.push_back(s);
    }
  }
  for (const char* s : {"\xD6\xD0", "\xCE\xC4", "\xBA\xBA", "\xD7\xD6"}) {
    pool.push_back(s);
  }
  return pool;
}

// Raw function bodies (from after the opening brace through the closing
// one) whose statements hold text drawn from a pool.
class BodyGenerator {
 public:
  BodyGenerator(uint32_t seed, const std::vector<std::string>& pool)
      : rng_(seed), pool_(pool) {}

  std::string Body() {
    std::string out;
    for (int n = Pick(1, 6); n > 0; --n) Statement(&out, 0);
    return out + "}\n";
  }

 private:
  int Pick(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng_);
  }

  // Text of up to `max` characters; runs of one character now and then, so
  // that wrapped rows stack the same bytes column over column.
  std::string Text(int max) {
    std::string out;
    const int n = Pick(0, max);
    if (Pick(0, 3) == 0) {
      const std::string c = pool_[Pick(0, pool_.size() - 1)];
      for (int i = 0; i < n; ++i) out += c;
      return out;
    }
    for (int i = 0; i < n; ++i) {
      switch (Pick(0, 5)) {
        case 0:
          out += ' ';
          break;
        case 1:
          out += static_cast<char>('a' + Pick(0, 25));
          break;
        default:
          out += pool_[Pick(0, pool_.size() - 1)];
      }
    }
    return out;
  }

  std::string Simple() {
    switch (Pick(0, 4)) {
      case 0:
        return "puts(\"" + Text(Pick(0, 3) == 0 ? 160 : 20) + "\");";
      case 1:
        return "x = \"" + Text(12) + "\";";
      case 2:
        return "f(\"" + Text(8) + "\", \"" + Text(8) + "\");";
      case 3:
        return "return \"" + Text(6) + "\";";
      default:
        return "n++;";
    }
  }

  std::string Condition() { return "s == \"" + Text(10) + "\""; }

  void Statement(std::string* out, int depth) {
    const int kind = depth >= 3 ? 0 : Pick(0, 7);
    switch (kind) {
      case 1:
        *out += "if (" + Condition() + ") {\n";
        Block(out, depth);
        if (Pick(0, 1)) {
          *out += "} else {\n";
          Block(out, depth);
        }
        *out += "}\n";
        return;
      case 2:
        *out += "while (" + Condition() + ") {\n";
        Block(out, depth);
        *out += "}\n";
        return;
      case 3:
        *out += "for (i = 0; i < n; i++) {\n";
        Block(out, depth);
        *out += "}\n";
        return;
      case 4:
        *out += "switch (c) {\ncase 1:\n";
        Block(out, depth);
        *out += "break;\ndefault:\n";
        Block(out, depth);
        *out += "}\n";
        return;
      case 5:
        *out += "#define MSG \"" + Text(10) + "\"\n";
        return;
      default:
        *out += Simple() + "\n";
    }
  }

  void Block(std::string* out, int depth) {
    for (int n = Pick(1, 3); n > 0; --n) Statement(out, depth + 1);
  }

  std::mt19937 rng_;
  const std::vector<std::string>& pool_;
};

// Empty when the written rows keep the diagram's text and lines, else the
// first fault found.
std::string CheckWritten(const std::string& body, const std::string& diagram,
                         const std::vector<TextPlacement>& trace,
                         const std::string& written, TextMode mode) {
  const size_t width = RowWidth(diagram);
  std::vector<bool> text(diagram.size(), false);
  for (const TextPlacement& p : trace) {
    for (size_t i = 0; i < p.length; ++i)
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
      while (kBoxCodes[k] != byte) ++k;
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
  for (const TextPlacement& p : trace) {
    if (p.label) continue;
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
    std::vector<TextPlacement> trace;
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
