// How many columns a UTF-8 terminal or editor gives a character, from the
// C library's own tables, so that widths follow the Unicode data the system
// ships rather than a table of ours.
#ifndef QVB_PLATFORM_DISPLAY_WIDTH_H_
#define QVB_PLATFORM_DISPLAY_WIDTH_H_

namespace qvb {

// The columns of `code_point` under the C.UTF-8 locale, whatever the
// process's own locale: 2 for East Asian wide and full-width characters,
// 0 for combining marks and other zero-width characters, 1 for the rest.
// A code point the library calls unprintable (a control, a surrogate, one
// not assigned in its tables, one past U+10FFFF) counts 1, as terminals
// and editors draw one replacement mark for it. Thread-safe. Throws
// Exception when the system has no C.UTF-8 locale.
int DisplayWidth(char32_t code_point);

}  // namespace qvb

#endif  // QVB_PLATFORM_DISPLAY_WIDTH_H_
