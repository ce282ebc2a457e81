// The system's default language identifier and the character set of its
// locale, read from the POSIX locale in place of the desktop's own setting.
// Together they fix the run's text mode.
#ifndef QVB_PLATFORM_LANGUAGE_ID_H_
#define QVB_PLATFORM_LANGUAGE_ID_H_

#include <cstdint>
#include <string_view>

namespace qvb {

inline constexpr uint16_t kLangChineseChina = 2052;
inline constexpr uint16_t kLangChineseTaiwan = 1028;
inline constexpr uint16_t kLangChineseHongKong = 3076;
inline constexpr uint16_t kLangChineseSingapore = 4100;
inline constexpr uint16_t kLangChineseMacao = 5124;
inline constexpr uint16_t kLangEnglishUs = 1033;

// The identifier of a locale name such as "zh_CN.UTF-8" or "de_DE@euro":
// zh_CN 2052, zh_TW 1028, zh_HK 3076, zh_SG 4100, zh_MO 5124; anything else
// (including "C", "POSIX" and the empty name) 1033. Codeset and modifier
// are ignored.
uint16_t LanguageIdForLocale(std::string_view locale);

// The identifier of LC_ALL, or of LANG when LC_ALL is unset or empty.
uint16_t SystemDefaultLangId();

// Whether a locale name such as "zh_CN.GBK" names a character set of the
// GB family. Its codeset (after the '.', before any '@'), compared on its
// letters and digits only and without regard to case, as the C library
// compares codesets, is one when it is GB2312, EUC-CN (GB2312 by another
// name), GBK, CP936 or GB18030. A name without a codeset has its
// territory's traditional one, which is GB2312 for zh_CN and zh_SG only.
// So "zh_CN", "zh_CN.GB2312", "zh_CN.gbk" and "zh_CN.gb18030" are; and
// "zh_CN.UTF-8", "zh_CN.utf8", "zh_TW.Big5", "C", "POSIX" and "" are not.
bool LocaleCharsetIsGb(std::string_view locale);

// LocaleCharsetIsGb of the locale that sets the character set, as the C
// library picks it: LC_ALL, else LC_CTYPE, else LANG, the first that is set
// and not empty; false when none is.
bool SystemCharsetIsGb();

}  // namespace qvb

#endif  // QVB_PLATFORM_LANGUAGE_ID_H_
