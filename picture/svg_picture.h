// A figure as an SVG 1.1 document, its text kept as text (selectable and
// searchable) in a monospace font that Debian ships.
#ifndef QVB_PICTURE_SVG_PICTURE_H_
#define QVB_PICTURE_SVG_PICTURE_H_

#include <functional>
#include <string>
#include <string_view>

#include "picture/figure.h"

namespace qvb {

struct SvgOptions {
  // The document's title (for example the function's declaration); none
  // when empty.
  std::string_view title;
  // For a picture inside an HTML page: when set, each block is a link to
  // the source line `line_of(block)` gives, `#<id_prefix>L<line>`, with the
  // id `<id_prefix>b<index>`, focusable, and knows its line (data-line).
  // The document then has no XML declaration.
  std::function<int(const FigureBlock&)> line_of;
  std::string id_prefix;
};

// The SVG of `figure`: UTF-8, well-formed, valid SVG 1.1 when line_of is
// not set.
std::string WriteSvg(const Figure& figure, const SvgOptions& options = {});

}  // namespace qvb

#endif  // QVB_PICTURE_SVG_PICTURE_H_
