#include "engine/digraphs.h"

namespace qvb {
namespace {

bool IsUnit(std::u16string_view body, const Token& t, char16_t c) {
  return t.kind == TokenKind::kPunct && t.end - t.begin == 1 &&
         body[t.begin] == c;
}

// Only blanks stand between the line's start and `at`.
bool FirstOnLine(std::u16string_view body, uint32_t at) {
  while (at > 0 && body[at - 1] != u'\n') {
    if (!IsBlank(body[at - 1])) return false;
    --at;
  }
  return true;
}

}  // namespace

std::u16string SpellDigraphsAsBrackets(std::u16string_view body,
                                       const std::vector<Token>& tokens) {
  std::u16string out;
  for (size_t k = 0; k + 1 < tokens.size(); ++k) {
    const Token& a = tokens[k];
    const Token& b = tokens[k + 1];
    if (a.end != b.begin) continue;
    char16_t first = 0, second = 0;
    if (IsUnit(body, a, u'<') && IsUnit(body, b, u'%')) {
      first = u'{';
      second = u' ';
    } else if (IsUnit(body, a, u'%') && IsUnit(body, b, u'>')) {
      first = u' ';
      second = u'}';
    } else if (IsUnit(body, a, u'<') && IsUnit(body, b, u':')) {
      first = u'[';
      second = u' ';
    } else if (IsUnit(body, a, u':') && IsUnit(body, b, u'>')) {
      first = u' ';
      second = u']';
    } else if (IsUnit(body, a, u'%') && IsUnit(body, b, u':') &&
               FirstOnLine(body, a.begin)) {
      first = u'#';
      second = u' ';
    } else {
      continue;
    }
    if (out.empty()) out = body;
    out[a.begin] = first;
    out[b.begin] = second;
    ++k;
  }
  return out;
}

}  // namespace qvb
