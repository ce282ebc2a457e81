// What a UTF-8 terminal makes of text, measured with the C library itself,
// so that tests judge the project's own width rules against it.
#ifndef QVB_TESTING_TERMINAL_COLUMNS_H_
#define QVB_TESTING_TERMINAL_COLUMNS_H_

#include <locale.h>
#include <wchar.h>

#include <cstddef>
#include <string_view>

namespace qvb {

// The columns a UTF-8 terminal gives `utf8` (a byte that starts no
// character counts one).
inline size_t Columns(std::string_view utf8) {
  static const locale_t kUtf8 =
      newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  const locale_t previous = uselocale(kUtf8);
  size_t columns = 0;
  mbstate_t state{};
  for (size_t at = 0; at < utf8.size();) {
    wchar_t wc;
    const size_t n = mbrtowc(&wc, utf8.data() + at, utf8.size() - at, &state);
    if (n == 0 || n > utf8.size() - at) {
      state = mbstate_t{};
      ++columns;
      ++at;
      continue;
    }
    const int w = wcwidth(wc);
    columns += w < 0 ? 1 : w;
    at += n;
  }
  uselocale(previous);
  return columns;
}

}  // namespace qvb

#endif  // QVB_TESTING_TERMINAL_COLUMNS_H_
