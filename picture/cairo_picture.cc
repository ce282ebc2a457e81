/*
 * Turns a Figure, measured in CSS pixels, into PNG bytes or a PDF of several pages, with cairo
 * drawing the shapes and pango the text. FigurePainter paints one figure in a fixed order: white
 * ground, areas, every rule as one stroke, then text, so glyphs lie over the rules. WritePng
 * paints onto an RGB24 image surface scaled by `scale`, then hands the pixels to libpng as one
 * grey channel. PdfDocument keeps a single PDF surface that streams into a string; AddPage
 * measures the title before it sizes and draws each page, and Finish closes the last page and
 * hands the bytes over.
 */
#include "picture/cairo_picture.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <vector>

#include "platform/errors.h"

namespace qvb {
namespace {

// PDF measures in points, the figure in CSS pixels.
constexpr double kPointsPerPixel = 72.0 / 96.0;
constexpr double kPageMargin = 24.0;  // pixels around the page's content
constexpr double kTitleGap = 12.0;    // pixels between title and figure
constexpr int kMaxPixels = 32767;     // cairo's limit for an image side

// The cairo stream callback: `closure` is the std::string the PDF surface was created with, and
// each chunk is appended to it. It always reports success, so cairo never sees a write error.
cairo_status_t AppendBytes(void* closure, const unsigned char* data,
                           unsigned int length) {
  static_cast<std::string*>(closure)->append(
      reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A status other than success becomes an Exception whose message is `what`, then ": ", then
// cairo's own text for that status.
void Check(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw Exception(std::string(what) + ": " + cairo_status_to_string(status));
  }
}

// One deleter type whose overloads choose the release call for each handle, so Owned<T> frees
// contexts, surfaces, layouts (a GObject unref) and font descriptions when its owner leaves scope,
// also when an exception unwinds.
struct Deleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  void operator()(PangoLayout* l) const { g_object_unref(l); }
  void operator()(PangoFontDescription* d) const {
    pango_font_description_free(d);
  }
};
template <typename T>
using Owned = std::unique_ptr<T, Deleter>;

Owned<PangoFontDescription> Font(bool bold) {
  Owned<PangoFontDescription> font(pango_font_description_new());
  pango_font_description_set_family(font.get(), kFontFamily);
  // An absolute size is given in device units times PANGO_SCALE, so the text scales with the cairo
  // transform, just as the figure's pixels do.
  pango_font_description_set_absolute_size(font.get(), kFontSize * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(font.get(), PANGO_WEIGHT_BOLD);
  return font;
}

// Paints `f` on `cr` with its top left corner at the current origin.
class FigurePainter {
 public:
  // A single layout is shared by every text the painter draws, and its font and text are reset for
  // each one. There are three font descriptions: regular code, bold marks, and notes.
  explicit FigurePainter(cairo_t* cr)
      : cr_(cr),
        layout_(pango_cairo_create_layout(cr)),
        code_(Font(false)),
        mark_(Font(true)),
        note_(Font(false)) {
    // Notes use the regular font in italic.
    pango_font_description_set_style(note_.get(), PANGO_STYLE_ITALIC);
  }

  // Square caps reach half the line width past each end, so a corner where a horizontal and a
  // vertical rule meet is filled, not notched. All lines go into one path and are stroked once at
  // the end, at one width and in black.
  void Paint(const Figure& f) {
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_rectangle(cr_, 0, 0, f.width, f.height);
    cairo_fill(cr_);
    for (const FigureArea& a : f.areas) Area(a);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_set_line_width(cr_, 1);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
    for (const FigureLine& l : f.lines) {
      cairo_move_to(cr_, l.x0, l.y0);
      cairo_line_to(cr_, l.x1, l.y1);
    }
    cairo_stroke(cr_);
    for (const FigureText& t : f.texts) Text(t);
  }

  // Paints `text` wrapped at `width` from (x, y) down in bold, or only
  // measures it unless `draw`; returns its height.
  double Title(std::string_view text, double x, double y, double width,
               bool draw) {
    // Words are wrapped at `width`, and a word wider than `width` is broken between characters.
    pango_layout_set_font_description(layout_.get(), mark_.get());
    pango_layout_set_width(layout_.get(),
                           static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout_.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout_.get(), text.data(),
                          static_cast<int>(text.size()));
    int w = 0, h = 0;
    pango_layout_get_size(layout_.get(), &w, &h);
    if (draw) {
      cairo_set_source_rgb(cr_, 0, 0, 0);
      cairo_move_to(cr_, x, y);
      pango_cairo_show_layout(cr_, layout_.get());
    }
    // Wrapping is turned off again (-1) so that later Text calls on the same layout stay on one
    // line.
    pango_layout_set_width(layout_.get(), -1);
    // Pango sizes are in units of 1/PANGO_SCALE, so dividing by PANGO_SCALE gives figure pixels.
    return static_cast<double>(h) / PANGO_SCALE;
  }

 private:
  void Area(const FigureArea& a) {
    cairo_rectangle(cr_, a.x, a.y, a.width, a.height);
    // A directive area is filled light grey. Any other area is outlined with a dash of 4 on and 3
    // off in mid grey, and the dash is cleared afterwards so the solid rules that Paint strokes
    // next are not dashed.
    if (a.style == AreaStyle::kDirective) {
      cairo_set_source_rgb(cr_, 0.9, 0.9, 0.9);
      cairo_fill(cr_);
      return;
    }
    static const double kDash[] = {4, 3};
    cairo_set_source_rgb(cr_, 0.53, 0.53, 0.53);
    cairo_set_line_width(cr_, 1);
    cairo_set_dash(cr_, kDash, 2, 0);
    cairo_stroke(cr_);
    cairo_set_dash(cr_, nullptr, 0, 0);
  }

  void Text(const FigureText& t) {
    // kMark takes the bold font and kNote the italic one; every other style takes the code font.
    const PangoFontDescription* font = t.style == TextStyle::kMark ? mark_.get()
                                       : t.style == TextStyle::kNote
                                           ? note_.get()
                                           : code_.get();
    pango_layout_set_font_description(layout_.get(), font);
    pango_layout_set_text(layout_.get(), t.text.data(),
                          static_cast<int>(t.text.size()));
    // Pango draws a layout from its top left corner, so the layout's own baseline offset is
    // subtracted to put the first line's baseline on t.baseline. For example, t.baseline 40 with
    // an offset of 12 draws from y 28.
    const double baseline =
        static_cast<double>(pango_layout_get_baseline(layout_.get())) /
        PANGO_SCALE;
    double x = t.x;
    // An end-anchored text is shifted left by its measured width so that it ends at t.x.
    if (t.anchor == TextAnchor::kEnd) {
      int w = 0, h = 0;
      pango_layout_get_size(layout_.get(), &w, &h);
      x -= static_cast<double>(w) / PANGO_SCALE;
    }
    if (t.style == TextStyle::kNote) {
      cairo_set_source_rgb(cr_, 0.33, 0.33, 0.33);
    } else {
      cairo_set_source_rgb(cr_, 0, 0, 0);
    }
    cairo_move_to(cr_, x, t.baseline - baseline);
    pango_cairo_show_layout(cr_, layout_.get());
  }

  cairo_t* cr_;
  Owned<PangoLayout> layout_;
  Owned<PangoFontDescription> code_;
  Owned<PangoFontDescription> mark_;
  Owned<PangoFontDescription> note_;
};

// The libpng write callback. Its io pointer is the `out` string set by png_set_write_fn.
void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

// The picture is drawn in greys only, so it is written as an 8-bit grey
// PNG with fast compression: cairo's own writer keeps three colour channels
// and compresses hard, which made writing nine tenths of the time.
std::string EncodeGrayPng(cairo_surface_t* surface) {
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  std::string out;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // The info struct is made only when the write struct exists, and a failure of either one is
  // reported as out of memory.
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw Exception("cannot write the picture: out of memory");
  }
  // One grey byte per pixel, reused for every row.
  std::vector<png_byte> row(static_cast<size_t>(width));
  // libpng reports errors by a longjmp back to this point. The write structs are then freed, the
  // error is thrown, and the bytes written so far are dropped.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw Exception("cannot write the picture");
  }
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Level 1 is the fastest deflate level. With only the UP filter set, each row is stored as
  // differences from the row above, and libpng tries no other filter.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // RGB24 pixels are 32-bit words; their green byte is the grey.
    const uint32_t* px = reinterpret_cast<const uint32_t*>(
        pixels + static_cast<size_t>(y) * stride);
    // With x 0x00808080, shifting right by 8 and keeping the low byte gives 0x80. Because the
    // picture is grey, red, green and blue are equal, so green alone serves.
    for (int x = 0; x < width; ++x) row[x] = static_cast<png_byte>(px[x] >> 8);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

std::string WritePng(const Figure& figure, double scale) {
  // Sizes are rounded up to whole pixels. A width of 401.5 at scale 2 becomes 803.
  const double w = std::ceil(figure.width * scale);
  const double h = std::ceil(figure.height * scale);
  // The size is checked before the surface is made, so cairo is never asked for a surface it
  // cannot create.
  if (w > kMaxPixels || h > kMaxPixels) {
    throw Exception("the picture would be " + std::to_string(int64_t(w)) +
                    " x " + std::to_string(int64_t(h)) +
                    " pixels, more than a PNG can be drawn at; use svg or "
                    "pdf, or a smaller --scale");
  }
  Owned<cairo_surface_t> surface(cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, static_cast<int>(w), static_cast<int>(h)));
  Check(cairo_surface_status(surface.get()), "cannot make the picture");
  {
    Owned<cairo_t> cr(cairo_create(surface.get()));
    // The last column and row of pixels lie past the figure's edge when
    // its size in pixels is not whole; a new surface is black.
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    // The scale comes after the white fill, so the painter works in figure pixels while the fill
    // covers every device pixel.
    cairo_scale(cr.get(), scale, scale);
    FigurePainter(cr.get()).Paint(figure);
    // The status is read while the context still exists; the block then destroys the context
    // before the pixels are read.
    Check(cairo_status(cr.get()), "cannot draw the picture");
  }
  // The flush makes cairo finish pending drawing before its raw pixel data is read.
  cairo_surface_flush(surface.get());
  return EncodeGrayPng(surface.get());
}

// Members are destroyed in reverse order: the context first, then the surface, whose final release
// may still write through AppendBytes into `bytes`, which goes last.
struct PdfDocument::State {
  std::string bytes;
  Owned<cairo_surface_t> surface;
  Owned<cairo_t> cr;
  bool has_page = false;
};

PdfDocument::PdfDocument() : state_(std::make_unique<State>()) {
  // The size in points given here is kept only by a document that gets no page, because AddPage
  // sets every page's size before drawing on it.
  state_->surface.reset(cairo_pdf_surface_create_for_stream(
      AppendBytes, &state_->bytes, 595, 842));
  Check(cairo_surface_status(state_->surface.get()), "cannot make the PDF");
  state_->cr.reset(cairo_create(state_->surface.get()));
}

PdfDocument::~PdfDocument() = default;

void PdfDocument::AddPage(const Figure& figure, std::string_view title) {
  cairo_t* cr = state_->cr.get();
  // The content is at least 320 pixels wide, so a narrow figure still leaves room for its title.
  const double content = std::max(figure.width, 320.0);
  FigurePainter painter(cr);
  // Measured first: the page size must be set before anything is drawn.
  const double title_height = painter.Title(title, 0, 0, content, false);
  // For a 500 by 300 figure with a title 20 high, the page is 548 by 380 pixels, which is 411 by
  // 285 points.
  const double width = content + 2 * kPageMargin;
  const double height =
      figure.height + title_height + kTitleGap + 2 * kPageMargin;
  // Each page is emitted by the next AddPage or by Finish, once it is known to be complete. This
  // happens before the new page's size is set.
  if (state_->has_page) cairo_show_page(cr);
  cairo_pdf_surface_set_size(state_->surface.get(), width * kPointsPerPixel,
                             height * kPointsPerPixel);
  // The save and restore stop the scale and translation from piling up from one page to the next.
  cairo_save(cr);
  cairo_scale(cr, kPointsPerPixel, kPointsPerPixel);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  painter.Title(title, kPageMargin, kPageMargin, content, true);
  cairo_translate(cr, kPageMargin, kPageMargin + title_height + kTitleGap);
  painter.Paint(figure);
  cairo_restore(cr);
  state_->has_page = true;
  Check(cairo_status(cr), "cannot draw the PDF");
}

std::string PdfDocument::Finish() {
  // The context is released before the surface is finished. Finishing pushes the rest of the
  // document through AppendBytes into `bytes`, and those bytes are then moved out, which leaves
  // the state empty.
  if (state_->has_page) cairo_show_page(state_->cr.get());
  state_->cr.reset();
  cairo_surface_finish(state_->surface.get());
  Check(cairo_surface_status(state_->surface.get()), "cannot write the PDF");
  state_->surface.reset();
  return std::move(state_->bytes);
}

}  // namespace qvb
