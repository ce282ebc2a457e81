#include "pipeline/diagram_writer.h"

#include <algorithm>

namespace qvb {

const std::array<unsigned char, 11> kBoxCodes = {
    179, 180, 191, 192, 193, 194, 195, 196, 197, 217, 218};

const std::array<std::string_view, 22> kBoxGlyphs = {
    // GB2312
    "\xA9\xA6", "\xA9\xC8", "\xA9\xB4", "\xA9\xB8", "\xA9\xD8", "\xA9\xD0",
    "\xA9\xC0", "\xA9\xA4", "\xA9\xE0", "\xA9\xBC", "\xA9\xB0",
    // UTF-8
    "\xE2\x94\x82", "\xE2\x94\xA4", "\xE2\x94\x90", "\xE2\x94\x94",
    "\xE2\x94\xB4", "\xE2\x94\xAC", "\xE2\x94\x9C", "\xE2\x94\x80",
    "\xE2\x94\xBC", "\xE2\x94\x98", "\xE2\x94\x8C"};

void FillBoxTables(RunState& state) {
  state.box_codes = kBoxCodes;
  state.box_glyphs = kBoxGlyphs;
}

size_t RowWidth(std::string_view text) {
  size_t at = text.find('\xBF');
  return at == std::string_view::npos ? 0 : at + 1;
}

namespace {

// `half` is 0 for the GB2312 glyphs, 1 for the UTF-8 ones.
void WriteRows(RunState& state, int half) {
  TextWriter& out = *state.diagram_file;
  std::string_view text = state.diagram_text;
  const size_t width = RowWidth(text);
  if (width == 0 || width == text.size()) {
    out.Write(text);
    out.EndLine();
    return;
  }
  std::array<std::string_view, 256> glyph{};
  for (size_t i = 0; i < state.box_codes.size(); ++i) {
    glyph[state.box_codes[i]] = state.box_glyphs[half * 11 + i];
  }
  for (size_t row = 0; row < text.size(); row += width) {
    const size_t end = std::min(text.size(), row + width);
    for (size_t i = row; i < end; ++i) {
      std::string_view g = glyph[static_cast<unsigned char>(text[i])];
      if (g.empty()) {
        out.Put(text[i]);
      } else {
        out.Write(g);
      }
    }
    out.EndLine();
  }
}

}  // namespace

void WriteDiagramGb(RunState& state) { WriteRows(state, 0); }

void WriteDiagramUtf8(RunState& state) { WriteRows(state, 1); }

void WriteDiagram(RunState& state) {
  if (state.text_mode == TextMode::GbMode) {
    WriteDiagramGb(state);
  } else {
    WriteDiagramUtf8(state);
  }
}

}  // namespace qvb
