#include "platform/display_width.h"

#include <locale.h>
#include <wchar.h>

#include "platform/errors.h"

namespace qvb {
namespace {

// wcwidth has no variant that takes a locale, so the C.UTF-8 tables are
// made current for this thread only, around each query; the process's
// locale, which other code may rely on, is never touched.
locale_t Utf8Locale() {
  static const locale_t kLocale =
      newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (kLocale == static_cast<locale_t>(0)) {
    throw Exception(
        "the C.UTF-8 locale is missing, so the display width of text is "
        "unknown");
  }
  return kLocale;
}

}  // namespace

int DisplayWidth(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return 1;
  if (code_point > 0x10FFFF) return 1;
  const locale_t previous = uselocale(Utf8Locale());
  const int width = wcwidth(static_cast<wchar_t>(code_point));
  uselocale(previous);
  return width < 0 ? 1 : width;
}

}  // namespace qvb
