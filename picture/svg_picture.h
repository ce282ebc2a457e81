// A figure as an SVG 1.1 document, its text kept as text (selectable and
// searchable) in a monospace font that Debian ships.
#ifndef QVB_PICTURE_SVG_PICTURE_H_
#define QVB_PICTURE_SVG_PICTURE_H_

#include <functional>
#include <string>
#include <string_view>

#include "picture/figure.h"

namespace qvb {

// The source lines a block came from, first and last, from 1.
struct BlockLines {
  int first = 0;
  int last = 0;
};

struct SvgOptions {
  // The document's title (for example the function's declaration); none
  // when empty.
  std::string_view title;
  // When set, each block's hit area and text are one group,
  // `<g class="blk" data-line="12" data-end-line="14">`, naming the source
  // lines `lines_of(block)` gives, so that a client maps a click to a line
  // and a line to a block.
  std::function<BlockLines(const FigureBlock&)> lines_of;
  // With lines_of, for a picture inside an HTML page: each block is a link
  // `<a class="blk">` to `#<id_prefix>L<line>` instead of a group, with
  // the id `<id_prefix>b<index>`, and focusable. The document then has no
  // XML declaration.
  bool links = false;
  std::string id_prefix;
};

// The SVG of `figure`: UTF-8, well-formed, valid SVG 1.1 when lines_of is
// not set. Its colours can be set by a page that holds it inline: the
// lines and text are drawn in `currentColor` (black unless the page says
// otherwise of the svg element's `color`), and the background, the grey
// bands of directives, the notes and the dashed boxes and cuts have the
// classes `bg`, `dir`, `note`, `raw` and `cut`.
std::string WriteSvg(const Figure& figure, const SvgOptions& options = {});

}  // namespace qvb

#endif  // QVB_PICTURE_SVG_PICTURE_H_
