/*
 * Detects a UTF-16 byte-order mark, decodes the bytes after it into UTF-8 and, when the mark is
 * there, replaces the caller's bytes and path with a written UTF-8 copy.
 */
#include "encoding/utf16_source.h"

#include <memory>

#include "platform/text_writer.h"
#include "platform/utf8.h"

namespace qvb {

bool HasUtf16Mark(std::string_view bytes) {
  return bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                               (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

std::string Utf16SourceToUtf8(std::string_view bytes) {
  // The mark decides byte order: FF FE means the low byte comes first in each pair.
  const bool little = bytes[0] == '\xFF';
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Starts past the two mark bytes; i + 1 < size leaves out an odd last byte, so FF FE 41 00 7A
  // gives 'A' and then U+FFFD.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
    const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
    units += static_cast<char16_t>(hi << 8 | lo);
  }
  std::string text = Utf16ToUtf8(units);
  if (bytes.size() % 2 != 0) AppendUtf8(U'\uFFFD', text);
  return text;
}

bool MakeUtf8CopyOfUtf16(std::string* source_bytes,
                         const std::string& output_dir,
                         std::string* source_path) {
  if (!HasUtf16Mark(*source_bytes)) return false;
  *source_bytes = Utf16SourceToUtf8(*source_bytes);
  *source_path = output_dir + kUtf8CopyName;
  std::unique_ptr<TextWriter> copy = CreateTextFile(*source_path);
  copy->Write(*source_bytes);
  copy->Close();
  return true;
}

}  // namespace qvb
