#include "encoding/ansi_code_page.h"

#include <errno.h>
#include <iconv.h>

#include <bit>
#include <vector>

#include "platform/errors.h"
#include "platform/utf8.h"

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

std::string Cp936ToUtf8(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP936");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw Exception("the system has no converter from code page 936 to UTF-8");
  }
  std::string out;
  std::vector<char> buf(4096);
  size_t i = 0;
  while (i < bytes.size()) {
    char* in = const_cast<char*>(bytes.data() + i);
    size_t in_left = bytes.size() - i;
    char* o = buf.data();
    size_t o_left = buf.size();
    const size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
    const int err = errno;
    out.append(buf.data(), buf.size() - o_left);
    i = bytes.size() - in_left;
    if (rc != static_cast<size_t>(-1) || err == E2BIG) continue;
    // EILSEQ, or EINVAL for a lead byte at the very end.
    AppendUtf8(U'\uFFFD', out);
    ++i;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

std::string FromUtf16(std::u16string_view text, AnsiCodePage page) {
  // A broken surrogate becomes '?' as it does in code page 936.
  return page == AnsiCodePage::kCp936 ? ToCp936(text) : Utf16ToUtf8(text, U'?');
}

}  // namespace qvb
