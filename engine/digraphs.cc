#include "engine/digraphs.h"

namespace qvb {
namespace {

bool IsUnit(std::u16string_view body, const Token& t, char16_t c) {
  return t.kind == TokenKind::kPunct && t.end - t.begin == 1 &&
         body[t.begin] == c;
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
    } else if (IsUnit(body, a, u'%') && IsUnit(body, b, u':')) {
      // A directive wherever it stands, as a `#` is: in a body the line end
      // before a directive is a blank, and outside directives `%:` can be
      // nothing else.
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
