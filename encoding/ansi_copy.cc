#include "encoding/ansi_copy.h"

#include <memory>

#include "encoding/ansi_code_page.h"
#include "platform/text_writer.h"

namespace qvb {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The allowed range of the second byte after lead `b`; the later bytes of
// a sequence always lie in 80-BF.
struct Lead {
  int length;  // 0: not a lead byte
  unsigned char low, high;
};

Lead LeadOf(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::u16string DecodeUtf8(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < text.size()) {
    unsigned char b = at(i);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      ++i;
      continue;
    }
    Lead lead = LeadOf(b);
    if (lead.length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    char32_t c = b & (0xFF >> (lead.length + 1));
    size_t k = 1;
    for (; k < static_cast<size_t>(lead.length); ++k) {
      if (i + k >= text.size()) break;
      unsigned char next = at(i + k);
      unsigned char low = k == 1 ? lead.low : 0x80;
      unsigned char high = k == 1 ? lead.high : 0xBF;
      if (next < low || next > high) break;
      c = (c << 6) | (next & 0x3F);
    }
    if (k < static_cast<size_t>(lead.length)) {
      // The valid start of a sequence counts as one bad character; the
      // byte that broke it starts afresh.
      out += kReplacement;
      i += k;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += k;
  }
  return out;
}

void MakeAnsiCopy(const std::string& source_bytes,
                  const std::string& program_dir, std::string* source_path) {
  std::string ansi = FromUtf16(DecodeUtf8(source_bytes), AnsiCodePage::kCp936);
  *source_path = program_dir + kAnsiCopyName;
  std::unique_ptr<TextWriter> copy = CreateTextFile(*source_path);
  copy->Write(ansi);
  copy->EndLine();
  copy->Close();
}

}  // namespace qvb
