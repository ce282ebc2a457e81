// Paints figures with cairo and pango: what PNG pictures and PDF pages
// share. Internal to picture/.
#ifndef QVB_PICTURE_FIGURE_PAINTER_H_
#define QVB_PICTURE_FIGURE_PAINTER_H_

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <string_view>

#include "picture/figure.h"

namespace qvb {

struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  void operator()(PangoLayout* l) const { g_object_unref(l); }
  void operator()(PangoFontDescription* d) const {
    pango_font_description_free(d);
  }
};
template <typename T>
using CairoOwned = std::unique_ptr<T, CairoDeleter>;

// Throws Exception "`what`: cairo's reason" unless `status` is success.
void CheckCairo(cairo_status_t status, const char* what);

class FigurePainter {
 public:
  // Paints on `cr`, which outlives the painter.
  explicit FigurePainter(cairo_t* cr);

  // Paints `f` with its top left corner at the current origin, on white.
  void Paint(const Figure& f);

  // Paints `text` in bold from (x, y) down, wrapped at `width`, or only
  // measures it unless `draw`; returns its height.
  double Title(std::string_view text, double x, double y, double width,
               bool draw);

 private:
  void Area(const FigureArea& a);
  void Text(const FigureText& t);

  cairo_t* cr_;
  CairoOwned<PangoLayout> layout_;
  CairoOwned<PangoFontDescription> code_;
  CairoOwned<PangoFontDescription> bold_;
  CairoOwned<PangoFontDescription> note_;
};

}  // namespace qvb

#endif  // QVB_PICTURE_FIGURE_PAINTER_H_
