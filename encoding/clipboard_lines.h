// Cuts clipboard text into the lines that the clipboard conversion writes
// to its copy, one CR LF after each.
#ifndef QVB_ENCODING_CLIPBOARD_LINES_H_
#define QVB_ENCODING_CLIPBOARD_LINES_H_

#include <string_view>
#include <vector>

namespace qvb {

// The lines of `text` up to its first NUL byte. A line ends at CR LF, at a
// lone CR or at a lone LF; the line end is not part of the line. Text that
// ends in a line end has no empty line after it, and empty text has no
// lines. Lines are never wrapped or cut, whatever their length. The views
// point into `text`.
std::vector<std::string_view> ClipboardLines(std::string_view text);

}  // namespace qvb

#endif  // QVB_ENCODING_CLIPBOARD_LINES_H_
