// A LaTeX document of diagrams drawn with the struktex package, one
// struktogramm per function, compilable by pdflatex. Every size declared is
// computed from the text (see tex_geometry.h); a diagram higher than a page
// is cut into consecutive struktogramms (tex_pages.h), one deeper than the
// page is wide draws its deepest statements as diagrams of their own
// (tex_layout.h).
#ifndef QVB_PICTURE_TEX_DOCUMENT_H_
#define QVB_PICTURE_TEX_DOCUMENT_H_

#include <string>
#include <string_view>

#include "engine/diagram_layout.h"
#include "picture/figure.h"

namespace qvb {

// `text` (UTF-8) as LaTeX text for the T1 font encoding: every character
// LaTeX treats specially escaped, what is not well-formed as `?`, and a
// character past Latin-1, which pdflatex cannot set without packages of
// its own, as `[U+XXXX]`.
std::string TexEscape(std::string_view text);

class TexDocument {
 public:
  // `title`: the source file's name, set as the document's heading.
  TexDocument(std::string_view title, IfLabels labels);

  // Adds a function: its declaration as a heading, then its diagram from
  // the statement tree of `layout` (made from `body`). A layout without a
  // tree adds the declaration and a note.
  void AddFunction(std::string_view declaration, const DiagramLayout& layout,
                   std::string_view body);

  // The text written since the last call, which this forgets, so that a
  // document of many functions can be written out as it grows.
  std::string Take();

  // The rest of the document's text. Call once, last.
  std::string Finish();

 private:
  std::string out_;
  IfLabels labels_;
};

}  // namespace qvb

#endif  // QVB_PICTURE_TEX_DOCUMENT_H_
