// A diagram's picture in page units: the lines, shaded areas and text runs
// that every picture format paints, computed once from the engine's layout
// so that SVG, PNG and PDF show exactly the same figure.
//
// One column of the text diagram is one character advance of the font, and
// each row keeps its text where the text diagram has it. Rows that hold no
// text (only lines or nothing) are drawn lower, and an if's condition gets
// one more row above its split for the true and false marks, so the
// picture is compact and reads as the standard's figures do.
#ifndef QVB_PICTURE_FIGURE_H_
#define QVB_PICTURE_FIGURE_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/diagram_layout.h"

namespace qvb {

// The marks of an if's two columns.
enum class IfLabels { kLetters, kGerman, kEnglish };  // T/F, ja/nein, yes/no

struct FigureOptions {
  IfLabels labels = IfLabels::kLetters;
};

// Sizes in page units (CSS pixels; 1/96 inch).
inline constexpr double kFontSize = 14.0;
// DejaVu Sans Mono's advance is 1233/2048 of its size.
inline constexpr double kColumnWidth = kFontSize * 1233.0 / 2048.0;
inline constexpr double kTextRowHeight = 20.0;
inline constexpr double kLineRowHeight = 10.0;
inline constexpr double kMargin = 2.0;
inline constexpr char kFontFamily[] = "DejaVu Sans Mono";

enum class TextStyle : uint8_t {
  kCode,     // the body's own text
  kMark,     // an if's true or false mark
  kNote,     // the engine's own note, such as "(falls through)"
  kHeading,  // the picture's title above the diagram, in bold
  kMuted,    // the text of code that is not compiled: grey
};

enum class TextAnchor : uint8_t { kStart, kEnd };

struct FigureText {
  double x = 0;  // start, or end with kEnd
  double baseline = 0;
  std::string text;  // UTF-8, no control characters
  TextStyle style = TextStyle::kCode;
  TextAnchor anchor = TextAnchor::kStart;
  int block = -1;  // the FigureBlock it belongs to, or -1
};

struct FigureLine {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

enum class AreaStyle : uint8_t {
  kDirective,    // a preprocessor line: a grey band
  kRawText,      // text without structure: a dashed box
  kCut,          // where a picture cut in parts goes on: a dashed line across
                 // (height 0)
  kNotCompiled,  // a block of code that is not compiled: a pale band
};

struct FigureArea {
  AreaStyle style = AreaStyle::kDirective;
  double x = 0, y = 0, width = 0, height = 0;
};

// An element's area, for links back to its source: the interior between
// its border lines.
struct FigureBlock {
  BlockKind kind = BlockKind::kStatement;
  double x = 0, y = 0, width = 0, height = 0;
  Span source;
  // Its index in the whole figure, by which links name it: -1 for its own
  // index in this list; in a part cut from a figure, the index there, or
  // kContinuedBlock where the block began in an earlier part.
  int id = -1;
};
inline constexpr int kContinuedBlock = -2;

struct Figure {
  double width = 0;
  double height = 0;
  std::vector<FigureArea> areas;  // painted first
  std::vector<FigureLine> lines;  // frame, diagonals, exit wedges
  std::vector<FigureText> texts;
  std::vector<FigureBlock> blocks;  // source text blocks only
};

// The figure of `layout`, drawn from `body` (the bytes the layout was made
// from; its text is read as UTF-8, what is not well-formed shows as U+FFFD,
// and control characters as U+FFFD too).
Figure MakeFigure(const DiagramLayout& layout, std::string_view body,
                  const FigureOptions& options = {});

// `figure` with `heading` (UTF-8, one line; what is not printable is
// replaced) in bold above it, wrapped at the figure's width; past
// kMaxHeadingChars characters it is cut short with "…".
Figure WithHeading(Figure figure, std::string_view heading);

// Marks the blocks of `figure` whose source lies wholly within one of
// `ranges` (offsets in the body it was drawn from, each [first, second))
// as code that is not compiled: a kNotCompiled area under each, and their
// code texts kMuted.
void MarkNotCompiled(Figure& figure,
                     const std::vector<std::pair<size_t, size_t>>& ranges);

// The most characters a heading shows: a declaration is a line or two,
// and what a scanner took for one in code it could not read (a macro
// that opens a function) may be pages long.
inline constexpr size_t kMaxHeadingChars = 400;

// `text` (UTF-8) cut to at most kMaxHeadingChars characters, "…" last
// when it was cut.
std::string ShortHeading(std::string_view text);

// `bytes` as UTF-8 that any picture or page can show: what is not
// well-formed and every control character (but a tab when `keep_tabs`) as
// U+FFFD, and a character that changes the direction of the text around
// it (U+202A-U+202E, U+2066-U+2069, U+200E, U+200F, U+061C) named, as
// "⟨U+202E⟩", so that no text shows other than what it holds.
std::string PrintableUtf8(std::string_view bytes, bool keep_tabs = false);

// The two marks for `labels`: true first.
std::pair<std::string_view, std::string_view> IfMarks(IfLabels labels);

}  // namespace qvb

#endif  // QVB_PICTURE_FIGURE_H_
