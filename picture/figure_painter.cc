/*
 * Paints a Figure through one cairo context and one reused pango layout, with three faces:
 * regular, bold and italic. Paint fills the figure's rectangle white, then draws the areas, then
 * strokes every line, then draws the texts, so bands lie under the frame and the text sits on top.
 * Text and Title each set the layout's font and text before measuring or drawing. Title also sets
 * a wrap width, which it clears before it returns.
 */
#include "picture/figure_painter.h"

#include "platform/errors.h"

namespace qvb {
namespace {

CairoOwned<PangoFontDescription> Font(bool bold) {
  CairoOwned<PangoFontDescription> font(pango_font_description_new());
  pango_font_description_set_family(font.get(), kFontFamily);
  // An absolute size is in device units, so the font is kFontSize page units tall rather than
  // kFontSize points.
  pango_font_description_set_absolute_size(font.get(), kFontSize * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(font.get(), PANGO_WEIGHT_BOLD);
  return font;
}

}  // namespace

void CheckCairo(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw Exception(std::string(what) + ": " + cairo_status_to_string(status));
  }
}

FigurePainter::FigurePainter(cairo_t* cr)
    : cr_(cr),
      layout_(pango_cairo_create_layout(cr)),
      code_(Font(false)),
      bold_(Font(true)),
      note_(Font(false)) {
  // The note face is the regular one made italic; Text uses it for kNote.
  pango_font_description_set_style(note_.get(), PANGO_STYLE_ITALIC);
  // Text is placed by the font's own advance (SVG viewers place it so):
  // advances rounded to whole pixels would push a long line into the line
  // beside it.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout_.get()),
                                       options);
  cairo_font_options_destroy(options);
  // The layout must be told its context changed, or it keeps metrics made with the old font
  // options.
  pango_layout_context_changed(layout_.get());
}

void FigurePainter::Paint(const Figure& f) {
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_rectangle(cr_, 0, 0, f.width, f.height);
  cairo_fill(cr_);
  for (const FigureArea& a : f.areas) Area(a);
  cairo_set_source_rgb(cr_, 0, 0, 0);
  cairo_set_line_width(cr_, 1);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
  // Every line joins one path and is stroked once, so all lines share this width, colour and
  // square cap.
  for (const FigureLine& l : f.lines) {
    cairo_move_to(cr_, l.x0, l.y0);
    cairo_line_to(cr_, l.x1, l.y1);
  }
  cairo_stroke(cr_);
  for (const FigureText& t : f.texts) Text(t);
}

double FigurePainter::Title(std::string_view text, double x, double y,
                            double width, bool draw) {
  pango_layout_set_font_description(layout_.get(), bold_.get());
  pango_layout_set_width(layout_.get(), static_cast<int>(width * PANGO_SCALE));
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
  // Width -1 turns wrapping off again, so texts drawn after a title are not wrapped at its width.
  pango_layout_set_width(layout_.get(), -1);
  return static_cast<double>(h) / PANGO_SCALE;
}

void FigurePainter::Area(const FigureArea& a) {
  if (a.style == AreaStyle::kCut) {
    static const double kCutDash[] = {6, 4};
    cairo_set_source_rgb(cr_, 0.53, 0.53, 0.53);
    cairo_set_line_width(cr_, 1);
    cairo_set_dash(cr_, kCutDash, 2, 0);
    cairo_move_to(cr_, a.x, a.y);
    cairo_line_to(cr_, a.x + a.width, a.y);
    cairo_stroke(cr_);
    // Clearing the dash keeps later strokes, such as the figure's lines, solid.
    cairo_set_dash(cr_, nullptr, 0, 0);
    return;
  }
  cairo_rectangle(cr_, a.x, a.y, a.width, a.height);
  if (a.style == AreaStyle::kDirective || a.style == AreaStyle::kNotCompiled) {
    // Directive bands are darker than not-compiled ones (0.9 against 0.953), so the two can be
    // told apart.
    const double grey = a.style == AreaStyle::kDirective ? 0.9 : 0.953;
    cairo_set_source_rgb(cr_, grey, grey, grey);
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

void FigurePainter::Text(const FigureText& t) {
  // kMark and kHeading use bold, kNote italic, and kCode and kMuted the regular face.
  const PangoFontDescription* font =
      t.style == TextStyle::kMark || t.style == TextStyle::kHeading
          ? bold_.get()
      : t.style == TextStyle::kNote ? note_.get()
                                    : code_.get();
  pango_layout_set_font_description(layout_.get(), font);
  pango_layout_set_text(layout_.get(), t.text.data(),
                        static_cast<int>(t.text.size()));
  // Pango draws a layout from its top. With t.baseline 30 and a layout baseline of 13, the top
  // goes to y 17, so the baseline lands on 30.
  const double baseline =
      static_cast<double>(pango_layout_get_baseline(layout_.get())) /
      PANGO_SCALE;
  double x = t.x;
  // With kEnd the text is moved left by its own width, so it ends at t.x.
  if (t.anchor == TextAnchor::kEnd) {
    int w = 0, h = 0;
    pango_layout_get_size(layout_.get(), &w, &h);
    x -= static_cast<double>(w) / PANGO_SCALE;
  }
  if (t.style == TextStyle::kNote) {
    cairo_set_source_rgb(cr_, 0.33, 0.33, 0.33);
  } else if (t.style == TextStyle::kMuted) {
    cairo_set_source_rgb(cr_, 0.6, 0.6, 0.6);
  } else {
    cairo_set_source_rgb(cr_, 0, 0, 0);
  }
  cairo_move_to(cr_, x, t.baseline - baseline);
  pango_cairo_show_layout(cr_, layout_.get());
}

}  // namespace qvb
