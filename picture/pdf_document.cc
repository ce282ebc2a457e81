#include "picture/pdf_document.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "picture/figure_painter.h"
#include "picture/figure_split.h"
#include "platform/errors.h"

namespace qvb {
namespace {

constexpr double kPointsPerUnit = 72.0 / 96.0;  // the figure is in CSS px
constexpr double kPageMargin = 36;  // points around a page's content
constexpr double kGap = 9;          // between a title and its diagram
constexpr double kBetween = 18;     // between two diagrams on one page
// The smallest a diagram is scaled to on paper: its text at 6.3 points,
// which still reads. Narrower pages turn to landscape, or grow wider.
constexpr double kMinScale = 0.6;
// A page of `fit` is at least this wide (units), so that a title has room.
constexpr double kMinFitWidth = 320;

struct PageSize {
  double width = 0;
  double height = 0;
  bool operator==(const PageSize& o) const {
    return width == o.width && height == o.height;
  }
};

constexpr PageSize kA4{595.28, 841.89};
constexpr PageSize kLetter{612, 792};

}  // namespace

std::optional<Paper> ParsePaper(std::string_view name) {
  if (name == "a4") return Paper::kA4;
  if (name == "letter") return Paper::kLetter;
  if (name == "fit") return Paper::kFit;
  return std::nullopt;
}

struct PdfDocument::State {
  Paper paper;
  Writer write;
  std::exception_ptr write_failure;
  CairoOwned<cairo_surface_t> surface;
  CairoOwned<cairo_t> cr;
  std::unique_ptr<FigurePainter> painter;
  bool page_open = false;
  PageSize page;
  double cursor = 0;  // the next free height on the page, in points
  int pages = 0;
  std::string section;
  bool section_pending = false;
  int section_id = 0;

  static cairo_status_t Append(void* closure, const unsigned char* data,
                               unsigned int length) {
    auto* self = static_cast<State*>(closure);
    if (self->write_failure) return CAIRO_STATUS_WRITE_ERROR;
    // An exception must not cross cairo's C frames: it is kept and thrown
    // once cairo has returned.
    try {
      self->write(
          std::string_view(reinterpret_cast<const char*>(data), length));
    } catch (...) {
      self->write_failure = std::current_exception();
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }

  void Check(const char* what) {
    if (write_failure) std::rethrow_exception(write_failure);
    CheckCairo(cairo_status(cr.get()), what);
  }

  void NewPage(PageSize size) {
    if (page_open) cairo_show_page(cr.get());
    cairo_pdf_surface_set_size(surface.get(), size.width, size.height);
    page = size;
    cursor = kPageMargin;
    page_open = true;
    ++pages;
  }

  // A title's height in points when set `width` points wide.
  double TitleHeight(std::string_view title, double width) {
    return painter->Title(title, 0, 0, width / kPointsPerUnit, false) *
           kPointsPerUnit;
  }

  void DrawTitle(std::string_view title, double y, double width) {
    cairo_save(cr.get());
    cairo_translate(cr.get(), kPageMargin, y);
    cairo_scale(cr.get(), kPointsPerUnit, kPointsPerUnit);
    painter->Title(title, 0, 0, width / kPointsPerUnit, true);
    cairo_restore(cr.get());
  }

  void DrawFigure(const Figure& f, double y, double scale) {
    cairo_save(cr.get());
    cairo_translate(cr.get(), kPageMargin, y);
    cairo_scale(cr.get(), kPointsPerUnit * scale, kPointsPerUnit * scale);
    painter->Paint(f);
    cairo_restore(cr.get());
  }

  void Bookmark(std::string_view title, double y) {
    char link[64];
    std::snprintf(link, sizeof link, "page=%d pos=[%.1f %.1f]", pages,
                  kPageMargin, y);
    const std::string text(title);
    if (section_pending) {
      section_id = cairo_pdf_surface_add_outline(
          surface.get(), CAIRO_PDF_OUTLINE_ROOT, section.c_str(), link,
          CAIRO_PDF_OUTLINE_FLAG_OPEN);
      section_pending = false;
    }
    cairo_pdf_surface_add_outline(surface.get(), section_id, text.c_str(), link,
                                  static_cast<cairo_pdf_outline_flags_t>(0));
  }
};

PdfDocument::PdfDocument(Paper paper, Writer write)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.paper = paper;
  s.write = std::move(write);
  s.surface.reset(cairo_pdf_surface_create_for_stream(State::Append, &s,
                                                      kA4.width, kA4.height));
  CheckCairo(cairo_surface_status(s.surface.get()), "cannot make the PDF");
  s.cr.reset(cairo_create(s.surface.get()));
  s.painter = std::make_unique<FigurePainter>(s.cr.get());
}

PdfDocument::~PdfDocument() = default;

void PdfDocument::BeginSection(std::string_view title) {
  state_->section = std::string(title);
  state_->section_pending = true;
}

namespace {

// The page a diagram `width` units wide goes on, and the scale it is drawn
// at: on paper, as large as the page allows up to its own size, down to
// kMinScale, then on a landscape page, then on a page as wide as that
// takes (rather than a diagram no one can read, or one cut down every
// row); with `fit`, a page as wide as the diagram (its height is set
// later).
std::pair<PageSize, double> PageFor(Paper paper, double width) {
  if (paper == Paper::kFit) {
    return {
        {std::max(width, kMinFitWidth) * kPointsPerUnit + 2 * kPageMargin, 0},
        1.0};
  }
  const PageSize portrait = paper == Paper::kA4 ? kA4 : kLetter;
  const double natural = width * kPointsPerUnit;
  for (const PageSize& size :
       {portrait, PageSize{portrait.height, portrait.width}}) {
    const double scale =
        std::min(1.0, (size.width - 2 * kPageMargin) / natural);
    if (scale >= kMinScale) return {size, scale};
  }
  return {{natural * kMinScale + 2 * kPageMargin, portrait.width}, kMinScale};
}

}  // namespace

void PdfDocument::AddDiagram(const Figure& figure, std::string_view title) {
  State& s = *state_;
  auto [size, scale] = PageFor(s.paper, figure.width);
  const double content = size.width - 2 * kPageMargin;
  const double title_height = s.TitleHeight(title, content);
  const double continued_height =
      s.TitleHeight(std::string(title) + " (continued)", content);
  const double head = std::max(title_height, continued_height) + kGap;
  const double drawn = figure.height * kPointsPerUnit * scale;
  if (s.paper == Paper::kFit) {
    size.height =
        std::min(kMaxPageSide, title_height + kGap + drawn + 2 * kPageMargin);
  }
  const double room = size.height - 2 * kPageMargin;
  // On the page in hand when it all fits there.
  if (s.page_open && s.page == size &&
      s.cursor + kBetween + title_height + kGap + drawn <=
          size.height - kPageMargin &&
      s.paper != Paper::kFit) {
    const double y = s.cursor + kBetween;
    s.Bookmark(title, y);
    s.DrawTitle(title, y, content);
    s.DrawFigure(figure, y + title_height + kGap, scale);
    s.cursor = y + title_height + kGap + drawn;
    s.Check("cannot draw the PDF");
    return;
  }
  // A page of `fit` is as tall as what it holds, which must not be cut for
  // the rounding of its own sum.
  if (title_height + kGap + drawn <= room + 0.01 || figure.height <= 0) {
    s.NewPage(size);
    s.Bookmark(title, kPageMargin);
    s.DrawTitle(title, kPageMargin, content);
    s.DrawFigure(figure, kPageMargin + title_height + kGap, scale);
    s.cursor = kPageMargin + title_height + kGap + drawn;
    s.Check("cannot draw the PDF");
    return;
  }
  // Cut between rows, a part a page, each part headed and marked.
  const double part_room =
      (room - head) / (kPointsPerUnit * scale) - 2 * kContinuationHeight;
  const std::vector<double> cuts = FindCuts(figure, part_room);
  const int parts = static_cast<int>(cuts.size()) + 1;
  for (int i = 0; i < parts; ++i) {
    const double top = i == 0 ? 0 : cuts[i - 1];
    const double bottom = i + 1 < parts ? cuts[i] : figure.height;
    const std::string above =
        i == 0 ? "" : "continued from page " + std::to_string(s.pages);
    const std::string below =
        i + 1 < parts ? "continued on page " + std::to_string(s.pages + 2) : "";
    const Figure part = SliceFigure(figure, top, bottom, above, below);
    const std::string heading =
        i == 0 ? std::string(title) : std::string(title) + " (continued)";
    const double heading_height = s.TitleHeight(heading, content);
    PageSize page = size;
    if (s.paper == Paper::kFit) {
      page.height =
          std::min(kMaxPageSide, heading_height + kGap +
                                     part.height * kPointsPerUnit * scale +
                                     2 * kPageMargin);
    }
    s.NewPage(page);
    if (i == 0) s.Bookmark(title, kPageMargin);
    s.DrawTitle(heading, kPageMargin, content);
    s.DrawFigure(part, kPageMargin + heading_height + kGap, scale);
    s.cursor = kPageMargin + heading_height + kGap +
               part.height * kPointsPerUnit * scale;
    s.Check("cannot draw the PDF");
  }
}

void PdfDocument::Finish() {
  State& s = *state_;
  if (!s.page_open) s.NewPage(s.paper == Paper::kLetter ? kLetter : kA4);
  cairo_show_page(s.cr.get());
  s.painter.reset();
  s.cr.reset();
  cairo_surface_finish(s.surface.get());
  if (s.write_failure) std::rethrow_exception(s.write_failure);
  CheckCairo(cairo_surface_status(s.surface.get()), "cannot write the PDF");
  s.surface.reset();
}

}  // namespace qvb
