#include "protocol/xml_escape.h"

#include "platform/utf8.h"

namespace qvb {
namespace {

// Printable ASCII that needs no escape, and the two-byte characters, which
// carry every box code of a diagram.
bool IsPlain(char16_t u, bool in_attribute) {
  if (u < 0x80) {
    return u >= 0x20 && u != '<' && u != '>' && u != '&' &&
           !(in_attribute && u == '"');
  }
  return u < 0x800;
}

}  // namespace

void AppendXmlEscaped(std::u16string_view text, std::string& out,
                      bool in_attribute) {
  size_t i = 0;
  while (i < text.size()) {
    // Runs of plain units, the bulk of any body or diagram, go in one step.
    size_t run = i;
    while (run < text.size() && IsPlain(text[run], in_attribute)) ++run;
    if (run > i) {
      const size_t at = out.size();
      out.resize(at + 2 * (run - i));
      char* p = out.data() + at;
      for (size_t k = i; k < run; ++k) {
        const char16_t u = text[k];
        if (u < 0x80) {
          *p++ = static_cast<char>(u);
        } else {
          *p++ = static_cast<char>(0xC0 | (u >> 6));
          *p++ = static_cast<char>(0x80 | (u & 0x3F));
        }
      }
      out.resize(static_cast<size_t>(p - out.data()));
      i = run;
      if (i == text.size()) break;
    }
    char32_t cp = NextCodePoint(text, &i);
    switch (cp) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\t':
      case '\n':
        out.push_back(static_cast<char>(cp));
        break;
      default:
        if (cp < 0x20) {
          out.push_back(' ');
        } else if (cp == 0xFFFE || cp == 0xFFFF) {
          AppendUtf8(0xFFFD, out);
        } else {
          AppendUtf8(cp, out);
        }
    }
  }
}

void AppendXmlEscapedLatin1(std::string_view latin1, std::string& out) {
  out.reserve(out.size() + latin1.size() + latin1.size() / 8);
  for (char c : latin1) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80) {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    } else if (IsPlain(b, false)) {
      out.push_back(c);
    } else {
      // The few characters that need more go the one way for both inputs.
      const char16_t unit = b;
      AppendXmlEscaped(std::u16string_view(&unit, 1), out);
    }
  }
}

}  // namespace qvb
