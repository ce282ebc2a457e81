// Wraps one piece of body text into lines of a cell's width: at blanks when
// it can, otherwise inside a word but never inside a multi-unit character
// of GB2312 or UTF-8 text.
#ifndef QVB_ENGINE_TEXT_WRAP_H_
#define QVB_ENGINE_TEXT_WRAP_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/statement.h"

namespace qvb {

// Expects `span` inside `body` and width >= 1. Replaces `lines` with the
// lines as spans of the body, without blanks at either end; every non-blank
// unit of `span` lies in exactly one line, in order. A span of blanks only
// gives no line.
void WrapText(std::u16string_view body, Span span, int width,
              std::vector<Span>* lines);

// The number of lines WrapText would give, at least 1.
int CountLines(std::u16string_view body, Span span, int width);

// The length of the longest run of non-blank units in `span`.
int LongestWord(std::u16string_view body, Span span);

}  // namespace qvb

#endif  // QVB_ENGINE_TEXT_WRAP_H_
