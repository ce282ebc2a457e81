// Re-encodes a UTF-8 source into the ANSI code page of GbMode, so that the
// pipeline, which reads 8-bit text one byte per character, sees the same
// double-byte text as for a file saved in that code page.
#ifndef QVB_ENCODING_ANSI_COPY_H_
#define QVB_ENCODING_ANSI_COPY_H_

#include <string>
#include <string_view>

namespace qvb {

inline constexpr char kAnsiCopyName[] = "x_ansi.C";

// Expects `source_bytes` to hold a file that IsUtf8File took as UTF-8.
// Writes its text in front of its first NUL byte (all of it when there is
// none), decoded as UTF-8 (Utf8ToUtf16: a leading byte-order mark stays as
// U+FEFF) and converted to code page 936 ('?' for what the page lacks,
// U+FEFF included), followed by CR LF, as "x_ansi.C" in
// `output_dir` (which ends in '/'), truncating an older copy, and closes
// it. `*source_path` names the copy before the file is created.
// Throws IoError naming the path when it cannot be created or written.
void MakeAnsiCopy(const std::string& source_bytes,
                  const std::string& output_dir, std::string* source_path);

}  // namespace qvb

#endif  // QVB_ENCODING_ANSI_COPY_H_
