#include "pipeline/text_mode.h"

#include "platform/language_id.h"

namespace qvb {

TextMode TextModeForLocale(uint16_t language_id, bool gb_charset) {
  return language_id == kLangChineseChina && gb_charset ? TextMode::GbMode
                                                        : TextMode::Utf8Mode;
}

TextMode SystemTextMode() {
  return TextModeForLocale(SystemDefaultLangId(), SystemCharsetIsGb());
}

}  // namespace qvb
