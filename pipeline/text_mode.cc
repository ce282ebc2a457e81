/*
 * Picks GbMode only for language zh_CN with a GB charset, otherwise Utf8Mode; SystemTextMode
 * applies it to the system's values.
 */
#include "pipeline/text_mode.h"

#include "platform/locale_language.h"

namespace qvb {

TextMode TextModeForLocale(std::string_view language, bool gb_charset) {
  return language == "zh_CN" && gb_charset ? TextMode::GbMode
                                           : TextMode::Utf8Mode;
}

TextMode SystemTextMode() {
  return TextModeForLocale(SystemLanguage(), SystemCharsetIsGb());
}

}  // namespace qvb
