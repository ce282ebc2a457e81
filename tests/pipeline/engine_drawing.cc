/*
 * Runs the real engine on body bytes widened one to one into UTF-16 units, keeps the low byte of
 * each diagram unit, and copies each PlacedText into a TextPlacement whose length is the label's
 * size or end minus begin.
 */
#include "engine_drawing.h"

#include "engine/diagram_engine.h"

namespace qvb {

std::string DrawBody(std::string_view body,
                     std::vector<TextPlacement>* placements) {
  std::u16string units;
  for (unsigned char c : body) units += static_cast<char16_t>(c);
  std::vector<PlacedText> trace;
  const std::u16string diagram = DrawDiagram(units, &trace);
  placements->clear();
  for (const PlacedText& p : trace) {
    TextPlacement t;
    t.row = p.row;
    t.col = p.col;
    t.begin = p.begin;
    t.end = p.end;
    t.label = !p.label.empty();
    t.length = t.label ? p.label.size() : p.end - p.begin;
    placements->push_back(t);
  }
  std::string bytes;
  for (char16_t c : diagram) bytes += static_cast<char>(c & 0xFF);
  return bytes;
}

}  // namespace qvb
