// The system's default language identifier, read from the POSIX locale in
// place of the desktop's own setting. It fixes the run's text mode.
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

}  // namespace qvb

#endif  // QVB_PLATFORM_LANGUAGE_ID_H_
