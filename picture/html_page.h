// Self-contained HTML pages of diagrams: one per source file, the diagrams
// beside their source with links both ways, and an index over a tree. No
// script, style or font comes from anywhere but the page itself.
#ifndef QVB_PICTURE_HTML_PAGE_H_
#define QVB_PICTURE_HTML_PAGE_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvb {

struct HtmlFunction {
  std::string name;         // as written; may be empty
  std::string declaration;  // shown as the section's heading
  // Source lines [first_line, last_line] (from 1) hold the function from
  // its declaration through its closing brace.
  int first_line = 0;
  int last_line = 0;
  // The diagram (WriteSvg with line_of set and id_prefix HtmlIdPrefix(k)
  // for the function's index k), or empty for a body that never closes.
  std::string svg;
  // For each source line that a block of the diagram came from, the first
  // such block's index: a line's number links back to it.
  std::vector<std::pair<int, int>> line_blocks;
};

// The prefix of the ids of function `index`'s blocks and lines.
std::string HtmlIdPrefix(size_t index);

// The page of one source file: its name as the title, the text outside the
// functions as it stands, and every function's declaration, diagram and
// numbered source in source order. `source` is read as UTF-8; what is not
// well-formed shows as U+FFFD.
std::string WriteHtmlPage(std::string_view title, std::string_view source,
                          const std::vector<HtmlFunction>& functions);

struct HtmlIndexFile {
  std::string title;                   // the source path as given
  std::string href;                    // the page, relative to the index
  std::vector<std::string> functions;  // names (or declarations) in order
};

// The index of a tree's pages: each file, linking to its page, with its
// functions linking to their sections.
std::string WriteHtmlIndex(const std::vector<HtmlIndexFile>& files);

// `path` with every byte that may not stand in a URL path as %XX.
std::string UrlPath(std::string_view path);

}  // namespace qvb

#endif  // QVB_PICTURE_HTML_PAGE_H_
