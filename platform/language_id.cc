/*
 * Maps a locale name to a language identifier through a five-entry table keyed on language and
 * territory, with US English for every other name.
 */
#include "platform/language_id.h"

#include <cstdlib>

namespace qvb {

uint16_t LanguageIdForLocale(std::string_view locale) {
  // Codeset and modifier are cut off: "zh_TW.Big5@x" becomes "zh_TW", which gives 1028.
  std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  struct Entry {
    std::string_view name;
    uint16_t id;
  };
  static constexpr Entry kTable[] = {
      {"zh_CN", kLangChineseChina},    {"zh_TW", kLangChineseTaiwan},
      {"zh_HK", kLangChineseHongKong}, {"zh_SG", kLangChineseSingapore},
      {"zh_MO", kLangChineseMacao},
  };
  for (const Entry& e : kTable) {
    if (name == e.name) return e.id;
  }
  return kLangEnglishUs;
}

uint16_t SystemDefaultLangId() {
  for (const char* var : {"LC_ALL", "LANG"}) {
    const char* value = std::getenv(var);
    // An empty variable is passed over, like an unset one.
    if (value != nullptr && *value != '\0') return LanguageIdForLocale(value);
  }
  return kLangEnglishUs;
}

}  // namespace qvb
