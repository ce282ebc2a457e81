/*
 * Converts between UTF-8 and UTF-16: UTF-8 is decoded by DecodeUtf8At with a fast path for ASCII
 * and two-byte sequences, UTF-16 is walked by NextCodePoint and encoded by AppendUtf8, and each
 * broken piece becomes one U+FFFD.
 */
#include "platform/utf8.h"

namespace qvb {

namespace utf8_internal {

Lead LeadOf(unsigned b) {
  // The ranges of the second byte keep sequences well-formed: E0 A0-BF and F0 90-BF exclude
  // overlong forms, ED 80-9F excludes surrogates, and F4 80-8F stops at U+10FFFF; C0, C1 and F5 up
  // start nothing.
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace utf8_internal

std::u16string Utf8ToUtf16(std::string_view bytes) {
  // Never more units than bytes: a 4-byte sequence gives two units.
  std::u16string out(bytes.size(), u'\0');
  size_t w = 0;
  size_t i = 0;
  const size_t n = bytes.size();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out[w++] = b;
      ++i;
      continue;
    }
    // Two-byte sequences carry every box code of a diagram: decode them
    // without the general path.
    if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      // C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
      out[w++] = static_cast<char16_t>(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
      i += 2;
      continue;
    }
    const Utf8Char c = DecodeUtf8At(bytes, i);
    i += c.length;
    if (c.code_point >= 0x10000) {
      // U+1F600 gives v 0xF600, so the pair D83D DE00.
      const char32_t v = c.code_point - 0x10000;
      out[w++] = static_cast<char16_t>(0xD800 + (v >> 10));
      out[w++] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out[w++] = static_cast<char16_t>(c.code_point);
    }
  }
  // Shrinks to the units written, which multi-byte sequences leave below the byte count.
  out.resize(w);
  return out;
}

char32_t NextCodePoint(std::u16string_view units, size_t* i) {
  const char32_t u = units[(*i)++];
  // A high surrogate with no low one after it gives U+FFFD and moves *i by one only, so the next
  // unit is read afresh.
  if (u >= 0xD800 && u <= 0xDBFF) {
    if (*i < units.size() && units[*i] >= 0xDC00 && units[*i] <= 0xDFFF) {
      const char32_t low = units[(*i)++];
      return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    }
    return U'\uFFFD';
  }
  if (u >= 0xDC00 && u <= 0xDFFF) return U'\uFFFD';
  return u;
}

std::string Utf16ToUtf8(std::u16string_view units, char32_t replacement) {
  std::string out;
  // A guess at the size; the string grows past it as needed.
  out.reserve(units.size() + units.size() / 2);
  size_t i = 0;
  while (i < units.size()) {
    const size_t at = i;
    char32_t c = NextCodePoint(units, &i);
    // A U+FFFD that stood in the text stays; only a broken surrogate is
    // replaced.
    if (c == U'\uFFFD' && units[at] != u'\uFFFD') c = replacement;
    AppendUtf8(c, out);
  }
  return out;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC gives E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace qvb
