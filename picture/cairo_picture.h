// Figures painted with cairo and pango: PNG pictures and PDF documents
// whose text stays text (a PDF reader can search and copy it).
#ifndef QVB_PICTURE_CAIRO_PICTURE_H_
#define QVB_PICTURE_CAIRO_PICTURE_H_

#include <memory>
#include <string>
#include <string_view>

#include "picture/figure.h"

namespace qvb {

inline constexpr double kMinPngScale = 0.25;
inline constexpr double kMaxPngScale = 8;

// The PNG file of `figure`, `scale` device pixels to a page unit
// (kMinPngScale to kMaxPngScale). Throws Exception when the picture would
// be too large for cairo (over 32767 pixels either way) or cairo fails.
std::string WritePng(const Figure& figure, double scale);

// A PDF document built one page at a time.
class PdfDocument {
 public:
  PdfDocument();
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // Adds a page as large as `figure` needs, `title` (one line or more,
  // wrapped to the page) above it in bold.
  void AddPage(const Figure& figure, std::string_view title);

  // The document's bytes; a document without pages has one empty page.
  // Throws Exception when cairo fails. Call once.
  std::string Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qvb

#endif  // QVB_PICTURE_CAIRO_PICTURE_H_
