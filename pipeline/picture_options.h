// What a conversion into pictures is asked for: the format, the style and
// size of the drawing, the paper, and which functions.
#ifndef QVB_PIPELINE_PICTURE_OPTIONS_H_
#define QVB_PIPELINE_PICTURE_OPTIONS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/layout.h"
#include "lex/macro_table.h"
#include "picture/figure.h"
#include "picture/pdf_document.h"
#include "pipeline/engine_body_converter.h"

namespace qvb {

enum class PictureFormat { kSvg, kPng, kPdf, kHtml, kTex };

// "svg", "png", "pdf", "html" or "tex"; nothing for any other name.
std::optional<PictureFormat> ParsePictureFormat(std::string_view name);

// The file name suffix of `format`, with its dot.
std::string_view PictureSuffix(PictureFormat format);

// Whether `format` writes a file per function (SVG, PNG) rather than one
// per source file.
bool IsPerFunction(PictureFormat format);

// How pictures draw a diagram: in the standard's form (din_figure.h), or
// box for box as the text diagram (rows). LaTeX has struktex's form.
enum class PictureStyle { kDin, kRows };

// "din" or "rows"; nothing for any other name.
std::optional<PictureStyle> ParsePictureStyle(std::string_view name);

inline constexpr double kDefaultPngScale = 2;

// The tallest an SVG picture is made before it is cut into parts, in its
// units: a file that any viewer shows whole, as a PNG's parts are.
inline constexpr double kMaxSvgPartHeight = 16000;

struct PictureOptions {
  PictureFormat format = PictureFormat::kSvg;
  PictureStyle style = PictureStyle::kDin;
  int width = kWidthBudget;  // the layout's column budget, as for text
  IfLabels labels = IfLabels::kLetters;
  double scale = kDefaultPngScale;  // PNG only
  Paper paper = Paper::kA4;         // PDF only
  // Whether a picture too tall for one file (SVG, PNG) is cut into parts;
  // otherwise its function fails, as one file must hold it.
  bool split = true;
  // When not empty, only these functions (IsChosen).
  std::vector<std::string> only_functions;
  // When not 0, only the function whose declaration starts on this line
  // (so that one of several overloads can be chosen).
  int only_line = 0;
  // With only_line, when not negative: only the function this far (from
  // 0) among those declared on that line (two overloads on one line).
  int only_nth = -1;
  // As TextConversionOptions::active_only.
  std::shared_ptr<const MacroTable> active_only;
  // Without active_only: what is known of the macros, by which the code of
  // branches known not to be compiled is drawn greyed out. Null: nothing
  // is greyed.
  std::shared_ptr<const MacroTable> known_macros;
  // Past this, bodies are drawn without structure (see
  // EngineBodyConverter), in time near their size.
  DrawDeadline deadline = DrawDeadline::max();
  // When set, told the pixels of each PNG (or part) before its pixels are
  // made, so that a service can count their memory; may throw to refuse.
  std::function<void(int64_t pixels)> reserve_pixels;
};

}  // namespace qvb

#endif  // QVB_PIPELINE_PICTURE_OPTIONS_H_
