#include "pipeline/diagram_writer.h"

#include <algorithm>
#include <vector>

#include "pipeline/diagram_frame.h"
#include "platform/display_width.h"
#include "platform/utf8.h"

namespace qvb {

const std::array<unsigned char, 11> kBoxCodeBytes = {
    179, 180, 191, 192, 193, 194, 195, 196, 197, 217, 218};

const std::array<std::string_view, 22> kBoxGlyphs = {
    // GB2312
    "\xA9\xA6", "\xA9\xC8", "\xA9\xB4", "\xA9\xB8", "\xA9\xD8", "\xA9\xD0",
    "\xA9\xC0", "\xA9\xA4", "\xA9\xE0", "\xA9\xBC", "\xA9\xB0",
    // UTF-8
    "\xE2\x94\x82", "\xE2\x94\xA4", "\xE2\x94\x90", "\xE2\x94\x94",
    "\xE2\x94\xB4", "\xE2\x94\xAC", "\xE2\x94\x9C", "\xE2\x94\x80",
    "\xE2\x94\xBC", "\xE2\x94\x98", "\xE2\x94\x8C"};

size_t RowWidth(std::string_view text) {
  size_t at = text.find('\xBF');
  return at == std::string_view::npos ? 0 : at + 1;
}

namespace {

inline unsigned char ByteAt(std::string_view text, size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// The length of the well-formed UTF-8 character of two to four bytes that
// starts at `at` and ends by `end`, with its code point; 0 when there is
// none.
size_t Utf8CharLength(std::string_view text, size_t at, size_t end,
                      char32_t* code_point) {
  const Utf8Char c = DecodeUtf8At(text.substr(0, end), at);
  if (!c.well_formed || c.length < 2) return 0;
  *code_point = c.code_point;
  return c.length;
}

// 2 when a GBK pair starts at `at` and ends by `end`, else 0.
size_t GbkChar(std::string_view text, size_t at, size_t end) {
  if (end - at < 2) return 0;
  const unsigned char lead = ByteAt(text, at);
  const unsigned char trail = ByteAt(text, at + 1);
  const bool lead_ok = lead >= 0x81 && lead <= 0xFE;
  const bool trail_ok =
      (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE);
  return lead_ok && trail_ok ? 2 : 0;
}

void Pad(TextWriter& out, size_t columns) {
  for (; columns > 0; --columns) out.Put(' ');
}

// `half` is 0 for the GB2312 glyphs and GBK text, 1 for UTF-8.
void WriteRows(std::string_view text, int half, TextWriter& out) {
  const size_t width = RowWidth(text);
  if (width == 0 || width == text.size()) {
    out.Write(text);
    out.EndLine();
    return;
  }
  std::array<std::string_view, 256> glyph{};
  for (size_t i = 0; i < kBoxCodeBytes.size(); ++i) {
    glyph[kBoxCodeBytes[i]] = kBoxGlyphs[half * 11 + i];
  }
  const bool utf8 = half == 1;
  const std::vector<uint8_t> frame = FrameBytes(text, width);
  for (size_t row = 0; row < text.size(); row += width) {
    const size_t end = std::min(text.size(), row + width);
    // The columns that the cell's text written since the last glyph is
    // short of its bytes.
    size_t lost = 0;
    for (size_t i = row; i < end;) {
      // ASCII is never a box code nor part of a longer character.
      if (ByteAt(text, i) < 0x80) {
        size_t ascii_end = i + 1;
        while (ascii_end < end && ByteAt(text, ascii_end) < 0x80) ++ascii_end;
        out.Write(text.substr(i, ascii_end - i));
        i = ascii_end;
        continue;
      }
      // A byte of the frame starts no text character.
      if (frame[i]) {
        Pad(out, lost);
        lost = 0;
        out.Write(glyph[ByteAt(text, i)]);
        ++i;
        continue;
      }
      char32_t code_point = 0;
      size_t length = utf8 ? Utf8CharLength(text, i, end, &code_point)
                           : GbkChar(text, i, end);
      for (size_t k = 1; k < length; ++k) {
        if (frame[i + k]) length = 0;
      }
      if (length > 0) {
        out.Write(text.substr(i, length));
        if (utf8) lost += length - DisplayWidth(code_point);
        i += length;
        continue;
      }
      std::string_view g = glyph[ByteAt(text, i)];
      if (g.empty()) {
        out.Put(text[i]);
      } else {
        Pad(out, lost);
        lost = 0;
        out.Write(g);
      }
      ++i;
    }
    Pad(out, lost);
    out.EndLine();
  }
}

}  // namespace

void WriteDiagram(std::string_view diagram_text, TextMode mode,
                  TextWriter& out) {
  WriteRows(diagram_text, mode == TextMode::GbMode ? 0 : 1, out);
}

}  // namespace qvb
