// The language and the character set of the POSIX locale. Together they
// fix the run's text mode.
#ifndef QVB_PLATFORM_LOCALE_LANGUAGE_H_
#define QVB_PLATFORM_LOCALE_LANGUAGE_H_

#include <string>
#include <string_view>

namespace qvb {

// The language and territory of a locale name such as "zh_CN.UTF-8" or
// "de_DE@euro" ("zh_CN", "de_DE"): the name without its codeset and
// modifier. "C" and "POSIX" are their own; the empty name gives "".
std::string_view LocaleLanguage(std::string_view locale);

// LocaleLanguage of LC_ALL, or of LANG when LC_ALL is unset or empty; ""
// when neither is set.
std::string SystemLanguage();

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

#endif  // QVB_PLATFORM_LOCALE_LANGUAGE_H_
