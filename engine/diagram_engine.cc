#include "engine/diagram_engine.h"

#include <vector>

namespace qvb {
namespace {

constexpr char16_t kVertical = 179;
constexpr char16_t kTopRight = 191;
constexpr char16_t kBottomLeft = 192;
constexpr char16_t kHorizontal = 196;
constexpr char16_t kBottomRight = 217;
constexpr char16_t kTopLeft = 218;
constexpr size_t kWidth = 80;

}  // namespace

// First cut: one framed column of rows, a row per `;`-terminated piece.
std::u16string DrawDiagram(std::u16string_view body_text) {
  std::vector<std::u16string> rows;
  std::u16string line;
  auto flush = [&] {
    while (!line.empty() && line.back() == u' ') line.pop_back();
    if (!line.empty()) rows.push_back(line);
    line.clear();
  };
  for (char16_t c : body_text) {
    if (c <= 0x20) c = u' ';
    if (line.empty() && c == u' ') continue;
    line.push_back(c);
    if (c == u';' || line.size() == kWidth) flush();
  }
  flush();
  if (rows.empty()) rows.emplace_back();
  std::u16string out;
  out += kTopLeft;
  out.append(kWidth, kHorizontal);
  out += kTopRight;
  for (auto& r : rows) {
    out += kVertical;
    out += r;
    out.append(kWidth - r.size(), u' ');
    out += kVertical;
  }
  out += kBottomLeft;
  out.append(kWidth, kHorizontal);
  out += kBottomRight;
  return out;
}

}  // namespace qvb
