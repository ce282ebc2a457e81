// The character-set mode of a diagram file: GB2312 glyphs and GBK text, or
// UTF-8 glyphs and text behind a byte-order mark.
#ifndef QVB_PIPELINE_TEXT_MODE_H_
#define QVB_PIPELINE_TEXT_MODE_H_

#include <string_view>

namespace qvb {

// The run-wide character-set mode, fixed once at start-up.
enum class TextMode { GbMode, Utf8Mode };

// GbMode when the language is zh_CN (Chinese, People's Republic of China)
// and the locale's character set is of the GB family; Utf8Mode otherwise.
// With zh_CN.UTF-8, today's usual Chinese locale, every terminal and
// editor works in UTF-8, where GB bytes would be garbage.
TextMode TextModeForLocale(std::string_view language, bool gb_charset);

// TextModeForLocale of the system's language (SystemLanguage) and
// character set (SystemCharsetIsGb).
TextMode SystemTextMode();

}  // namespace qvb

#endif  // QVB_PIPELINE_TEXT_MODE_H_
