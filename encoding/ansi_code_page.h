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

// Text in code page 936 (GBK, which holds GB2312) as UTF-8: a byte that
// starts no character of the page becomes U+FFFD and the rest goes on.
// Throws Exception only when the system lacks the converter.
std::string Cp936ToUtf8(std::string_view bytes);

}  // namespace qvb

#endif  // QVB_ENCODING_ANSI_CODE_PAGE_H_
