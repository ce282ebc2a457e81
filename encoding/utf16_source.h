// Sources saved as UTF-16 with a byte-order mark (as some Windows editors
// do): the pipeline reads 8-bit text byte by byte, so they are turned into
// UTF-8 before a run rather than drawn as garbage.
#ifndef QVB_ENCODING_UTF16_SOURCE_H_
#define QVB_ENCODING_UTF16_SOURCE_H_

#include <string>
#include <string_view>

namespace qvb {

inline constexpr char kUtf8CopyName[] = "x_utf8.C";

// True when `bytes` begin with FF FE (UTF-16 little-endian) or FE FF
// (big-endian).
bool HasUtf16Mark(std::string_view bytes);

// Expects HasUtf16Mark(bytes). Their text after the mark in UTF-8, without
// a mark; an unpaired surrogate, and an odd last byte, become U+FFFD.
std::string Utf16SourceToUtf8(std::string_view bytes);

// When HasUtf16Mark(*source_bytes): replaces them by Utf16SourceToUtf8,
// writes that as "x_utf8.C" in `output_dir` (which ends in '/'),
// truncating an older copy, points `*source_path` at it and returns true.
// Otherwise returns false and changes nothing. Throws IoError naming the
// copy when it cannot be created or written.
bool MakeUtf8CopyOfUtf16(std::string* source_bytes,
                         const std::string& output_dir,
                         std::string* source_path);

}  // namespace qvb

#endif  // QVB_ENCODING_UTF16_SOURCE_H_
