// UTF-8, one decoder and one encoder for every part: Unicode's rules of a
// well-formed sequence (no overlong form, no surrogate, nothing past
// U+10FFFF), and one rule for what is not well-formed: each maximal
// subpart of a broken sequence, or a byte that starts none, is one U+FFFD.
#ifndef QVB_PLATFORM_UTF8_H_
#define QVB_PLATFORM_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace qvb {

struct Utf8Char {
  char32_t code_point;  // U+FFFD when the units are not well-formed
  size_t length;        // units read, at least 1
  bool well_formed;
};

// Decodes the character at `units[i]`, i < units.size(). Each unit is read
// as one byte's value: `Unit` is char, or a 16-bit unit that carries a byte
// (as a body travels to the service). A unit above 0xFF is never part of a
// sequence.
template <typename Unit>
Utf8Char DecodeUtf8At(std::basic_string_view<Unit> units, size_t i);

// `bytes` as UTF-16; what is not well-formed becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view bytes);

// `units` as UTF-8; an unpaired surrogate becomes `replacement`.
std::string Utf16ToUtf8(std::u16string_view units,
                        char32_t replacement = U'\uFFFD');

// Appends the UTF-8 form of `code_point` (at most U+10FFFF).
void AppendUtf8(char32_t code_point, std::string& out);

// The code point at `units[*i]`, moving *i past it; an unpaired surrogate
// gives U+FFFD.
char32_t NextCodePoint(std::u16string_view units, size_t* i);

// ---- Implementation of the template.

namespace utf8_internal {
// The sequence's length for lead byte `b` (0: no lead byte) and the range
// of the byte after it; later bytes always lie in 80-BF.
struct Lead {
  unsigned length, low, high;
};
Lead LeadOf(unsigned b);
}  // namespace utf8_internal

template <typename Unit>
Utf8Char DecodeUtf8At(std::basic_string_view<Unit> units, size_t i) {
  using utf8_internal::Lead;
  auto at = [&](size_t k) -> unsigned {
    if constexpr (sizeof(Unit) == 1) {
      return static_cast<unsigned char>(units[k]);
    } else {
      return static_cast<unsigned>(units[k]);
    }
  };
  const unsigned b = at(i);
  if (b < 0x80) return {b, 1, true};
  const Lead lead = b <= 0xFF ? utf8_internal::LeadOf(b) : Lead{0, 0, 0};
  if (lead.length == 0) return {U'\uFFFD', 1, false};
  char32_t c = b & (0xFFu >> (lead.length + 1));
  size_t k = 1;
  for (; k < lead.length && i + k < units.size(); ++k) {
    const unsigned next = at(i + k);
    const unsigned low = k == 1 ? lead.low : 0x80;
    const unsigned high = k == 1 ? lead.high : 0xBF;
    if (next < low || next > high) break;
    c = (c << 6) | (next & 0x3F);
  }
  // The valid start of a broken sequence is one bad character; the unit
  // that broke it starts afresh.
  if (k < lead.length) return {U'\uFFFD', k, false};
  return {c, k, true};
}

}  // namespace qvb

#endif  // QVB_PLATFORM_UTF8_H_
