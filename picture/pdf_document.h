// A PDF document of diagrams for reading on screen or printing: each
// diagram headed by its title, laid out on pages of a paper size and cut
// between rows where it is taller than a page, with a bookmark (outline
// entry) per diagram, under one per section when there are sections. Text
// stays text, so a reader can search and copy it. Written as it is made.
#ifndef QVB_PICTURE_PDF_DOCUMENT_H_
#define QVB_PICTURE_PDF_DOCUMENT_H_

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "picture/figure.h"

namespace qvb {

// The pages: A4 or US Letter, portrait unless a diagram needs landscape,
// several diagrams to a page as they fit; or `fit`, a page per diagram as
// large as it needs.
enum class Paper { kA4, kLetter, kFit };

// "a4", "letter" or "fit"; nothing for any other name.
std::optional<Paper> ParsePaper(std::string_view name);

// The largest a page is either way, in points: what PDF viewers accept.
inline constexpr double kMaxPageSide = 14400;

class PdfDocument {
 public:
  // Receives the document's bytes in order as they are made.
  using Writer = std::function<void(std::string_view bytes)>;

  // Expects `write` to outlive the document.
  PdfDocument(Paper paper, Writer write);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // The diagrams added from now on belong to a section named `title` (a
  // source file in a document of many), whose bookmark holds theirs.
  void BeginSection(std::string_view title);

  // Adds `figure` headed by `title` (UTF-8, wrapped to the page), on the
  // page in hand when it fits there, else on new pages: a diagram wider
  // than the page is scaled down to no less than a readable size, turning
  // the page to landscape (or, past that too, widening it) rather than
  // shrinking its text further; one taller than a page is cut between
  // rows, each page after the first headed "TITLE (continued)", each cut
  // marked. A figure of no height adds the title alone. Throws Exception
  // when cairo fails, and what the writer throws.
  void AddDiagram(const Figure& figure, std::string_view title);

  // Writes the rest of the document (a document without diagrams has one
  // empty page). Throws Exception when cairo fails, and what the writer
  // throws. Call once.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qvb

#endif  // QVB_PICTURE_PDF_DOCUMENT_H_
