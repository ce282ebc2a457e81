#include "encoding/ansi_code_page.h"

#include <errno.h>
#include <iconv.h>

#include <bit>
#include <vector>

#include "platform/errors.h"

namespace qvb {
namespace {

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Code units that make up the character at `i`: 2 for a whole surrogate
// pair, else 1.
size_t CharLength(std::u16string_view text, size_t i) {
  return IsHighSurrogate(text[i]) && i + 1 < text.size() &&
                 IsLowSurrogate(text[i + 1])
             ? 2
             : 1;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t n = CharLength(text, i);
    char16_t u = text[i];
    if (n == 2) {
      AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) +
                          (char32_t(text[i + 1]) - 0xDC00));
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      out += '?';
    } else {
      AppendUtf8(out, u);
    }
    i += n;
  }
  return out;
}

std::string ToCp936(std::u16string_view text) {
  const char* from =
      std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
  iconv_t cd = iconv_open("CP936", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw Exception("the system has no converter from UTF-16 to code page 936");
  }
  std::string out;
  std::vector<char> buf(4096);
  size_t i = 0;  // next code unit to convert
  while (i < text.size()) {
    char* in =
        const_cast<char*>(reinterpret_cast<const char*>(text.data() + i));
    size_t in_left = (text.size() - i) * sizeof(char16_t);
    char* o = buf.data();
    size_t o_left = buf.size();
    size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
    int err = errno;
    out.append(buf.data(), buf.size() - o_left);
    i = text.size() - in_left / sizeof(char16_t);
    if (rc != static_cast<size_t>(-1)) continue;
    if (err == E2BIG) continue;
    // EILSEQ or EINVAL: the character at `i` has no conversion (or is a
    // broken surrogate); it becomes one '?', and the rest goes on.
    out += '?';
    i += CharLength(text, i);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string FromUtf16(std::u16string_view text, AnsiCodePage page) {
  return page == AnsiCodePage::kCp936 ? ToCp936(text) : ToUtf8(text);
}

}  // namespace qvb
