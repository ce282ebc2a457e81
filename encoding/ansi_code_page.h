// The ANSI code page: the 8-bit encoding that source text, clipboard text
// and the re-encoded copy use. Code page 936 (GBK) in GbMode whatever the
// locale's codeset, as on the original desktop; UTF-8 otherwise.
#ifndef QVB_ENCODING_ANSI_CODE_PAGE_H_
#define QVB_ENCODING_ANSI_CODE_PAGE_H_

#include <string>
#include <string_view>

namespace qvb {

enum class AnsiCodePage { kCp936, kUtf8 };

// Converts UTF-16 text into `page`. A character the page lacks, and a lone
// surrogate, becomes one '?': never dropped, never an error. Throws
// Exception ("the system has no converter from UTF-16 to code page 936")
// only when the system lacks the converter for the page.
std::string FromUtf16(std::u16string_view text, AnsiCodePage page);

}  // namespace qvb

#endif  // QVB_ENCODING_ANSI_CODE_PAGE_H_
