#include "fuzz/diagram_target.h"

#include <vector>

#include "engine/diagram_engine.h"
#include "engine/text_wrap.h"
#include "testing/diagram_checks.h"

namespace qvb {
namespace {

std::u16string Utf16Le(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return units;
}

bool IsHigh(char16_t c) { return c >= 0x80 && c <= 0xFF; }

// The loose reading of UTF-8 that CheckCharactersWhole makes: a lead unit
// and as many continuation units as it announces.
bool LooselyUtf8(std::u16string_view body) {
  for (size_t i = 0; i < body.size();) {
    const char16_t c = body[i];
    const size_t n = !IsHigh(c) ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    if (IsHigh(c) && c < 0xC2) return false;
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= body.size() || body[i + k] < 0x80 || body[i + k] > 0xBF) {
        return false;
      }
    }
    i += n + 1;
  }
  return true;
}

// CheckCharactersWhole judges a break by its own idea of the body's
// characters; it applies where that idea is the engine's. A UTF-8 body
// that the engine takes as such is one. So is a body that both take as
// GBK, when every unit 128-255 in it could lead a pair and end one, so
// that pairs start where each run of such units starts.
bool CharacterCheckApplies(std::u16string_view body) {
  for (char16_t c : body) {
    if (c > 0xFF) return false;
  }
  if (TextWrapper(body).utf8()) return true;
  if (LooselyUtf8(body)) return false;
  for (char16_t c : body) {
    if (IsHigh(c) && (c < 0x81 || c > 0xFE)) return false;
  }
  return true;
}

}  // namespace

std::string CheckDrawDiagram(std::string_view input) {
  const std::u16string body =
      input.starts_with("\xFF\xFE") ? Utf16Le(input.substr(2)) : Widen(input);
  std::vector<PlacedText> trace;
  const std::u16string diagram = DrawDiagram(body, &trace);
  // The last resort is for memory running out, which no input of a fuzzer's
  // size does: reaching it means the engine threw something else.
  if (trace.empty() &&
      diagram.find(u"(body too large to draw)") != std::u16string::npos) {
    return "the engine gave up on the body (an exception inside it)";
  }
  std::string fault = CheckDiagram(body, diagram, trace);
  if (fault.empty() && DrawDiagram(body) != diagram) {
    fault = "DrawDiagram differs when it also gives the placements";
  }
  if (fault.empty() && CharacterCheckApplies(body)) {
    fault = CheckCharactersWhole(body, trace);
  }
  if (fault.empty()) return "";
  return fault + "\n" + ToUtf8Rows(diagram, trace);
}

}  // namespace qvb
