// Self-contained HTML pages of diagrams: one per source file, the diagrams
// beside their source with links both ways, and an index over a tree. No
// script, style or font comes from anywhere but the page itself.
#ifndef QVB_PICTURE_HTML_PAGE_H_
#define QVB_PICTURE_HTML_PAGE_H_

#include <functional>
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
  // Said in the diagram's place when it has none; empty: the body never
  // closes.
  std::string note;
  // For each source line that a block of the diagram came from, the first
  // such block's index: a line's number links back to it.
  std::vector<std::pair<int, int>> line_blocks;
};

// The prefix of the ids of function `index`'s blocks and lines.
std::string HtmlIdPrefix(size_t index);

// The page of one source file, written as it is made: its name as the
// title, the text outside the functions as it stands, and every
// function's declaration, diagram and numbered source in source order.
// `source` is read as UTF-8; what is not well-formed shows as U+FFFD.
// Printed, a function's heading stays with its diagram, and a long
// diagram breaks between its parts.
class HtmlPageWriter {
 public:
  using Writer = std::function<void(std::string_view bytes)>;

  // Writes the page's head. `source` and `write` outlive the writer.
  HtmlPageWriter(std::string_view title, std::string_view source, Writer write);

  // The next function, in source order (its index is the number of those
  // begun before): the text before it and its heading. Then, for a
  // diagram, each of its parts in order (AddDiagramPart), and EndFunction.
  void BeginFunction(const HtmlFunction& function);
  // One part of the function's diagram, cut between rows so that a
  // printer breaks a long diagram between its rows: WriteSvg with line_of
  // set and id_prefix HtmlIdPrefix(k) for the function's index k.
  void AddDiagramPart(std::string_view svg);
  // The diagram's end (or, without parts, the function's note) and the
  // function's numbered source.
  void EndFunction(const HtmlFunction& function);

  // The text after the last function and the page's end.
  void Finish();

 private:
  std::string_view source_;
  Writer write_;
  std::vector<std::pair<size_t, size_t>> lines_;
  int next_ = 1;  // the first line not yet shown
  size_t index_ = 0;
  bool parts_ = false;  // of the function begun
  std::string label_;   // its name, escaped, as its diagram's label
};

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
