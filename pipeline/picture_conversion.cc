/*
 * Turns the chosen functions of a source into pictures in each format. WalkChosen drives the
 * source walk and filters by name, line and position on that line, and each format's routine acts
 * on every function it is handed: SVG and PNG make files per function, PDF and HTML stream one
 * document through the sink, and TeX appends each function to a document whose bytes are taken
 * after each. In the SVG, PNG, PDF and HTML paths, Isolated catches drawing failures per function
 * and records them in the report, so the walk goes on. Bodies that never close are listed as
 * chosen but are not drawn.
 */
#include "pipeline/picture_conversion.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/diagram_engine.h"
#include "picture/figure_split.h"
#include "picture/html_page.h"
#include "picture/png_picture.h"
#include "picture/svg_picture.h"
#include "picture/tex_document.h"
#include "pipeline/function_figure.h"
#include "platform/errors.h"
#include "protocol/byte_units.h"

namespace qvb {
namespace {

// Shown on a PDF page in place of a diagram for a body that never closes.
constexpr char kNeverCloses[] = "Function Syntax Error: the body never closes.";
// The parts of a diagram in an HTML page: about what a printed page holds
// of a diagram scaled to its width.
constexpr double kHtmlPartHeight = 1000;

// Draws `figure` into parts no taller than `max_height` with notes of
// where each goes on, handing each with its part name (".KofN") on.
template <typename Each>
void InParts(const Figure& figure, double max_height, Each each) {
  // Every part keeps room for two continuation notes, one above and one below, so cuts are sought
  // for the height that is left after them.
  const std::vector<double> cuts =
      FindCuts(figure, max_height - 2 * kContinuationHeight);
  // n parts come from n - 1 cuts: cuts {900, 1800} on a figure 2500 high give parts [0, 900),
  // [900, 1800) and [1800, 2500), named .1of3, .2of3 and .3of3.
  const int n = static_cast<int>(cuts.size()) + 1;
  const std::string of = "of" + std::to_string(n);
  for (int k = 0; k < n; ++k) {
    const double top = k == 0 ? 0 : cuts[k - 1];
    const double bottom = k + 1 < n ? cuts[k] : figure.height;
    const std::string above = k == 0
                                  ? ""
                                  : "continued from part " + std::to_string(k) +
                                        " of " + std::to_string(n);
    const std::string below = k + 1 == n ? ""
                                         : "continued on part " +
                                               std::to_string(k + 2) + " of " +
                                               std::to_string(n);
    each(SliceFigure(figure, top, bottom, above, below),
         "." + std::to_string(k + 1) + of);
  }
}

std::string PixelsText(double width, double height, double scale) {
  // Rounds each side up to whole pixels: adding 0.999 before truncation turns 100.2 into 101 and
  // leaves 100.0 at 100.
  return std::to_string(static_cast<int64_t>(width * scale + 0.999)) + " x " +
         std::to_string(static_cast<int64_t>(height * scale + 0.999));
}

// The PNG files of one function's figure.
void PngFiles(const Figure& figure, const std::string& stem,
              const PictureOptions& options, PictureSink& sink) {
  const double scale = options.scale;
  // The total pixel count is checked first, then the width alone, since InParts cuts only across
  // the height and splitting cannot narrow a figure.
  if (PngPixels(figure.width, figure.height, scale) > kMaxPngPixels) {
    throw PictureTooLarge("the picture would be " +
                          PixelsText(figure.width, figure.height, scale) +
                          " pixels, more than " +
                          std::to_string(kMaxPngPixels / 1000000) +
                          " million: use svg or pdf, or a smaller scale");
  }
  if (figure.width * scale > kMaxPngSide) {
    throw PictureTooLarge("the picture would be " +
                          PixelsText(figure.width, figure.height, scale) +
                          " pixels, wider than a PNG is drawn: use svg or "
                          "pdf, or a smaller scale");
  }
  auto png = [&](const Figure& f) {
    // The pixel count of each picture, or of each part when the figure is split, is reported
    // before that picture is written.
    if (options.reserve_pixels) {
      options.reserve_pixels(PngPixels(f.width, f.height, scale));
    }
    return WritePng(f, scale);
  };
  const double part = PngPartHeight(figure.width, scale);
  // A figure no taller than one PNG is drawn at becomes a single file, stem.png.
  if (figure.height <= part) {
    sink.AddFile(stem + ".png", png(figure));
    return;
  }
  // Without split, a figure that is too tall fails as too large instead of being cut.
  if (!options.split) {
    throw PictureTooLarge("the picture would be " +
                          PixelsText(figure.width, figure.height, scale) +
                          " pixels, more than one PNG is drawn at: use svg "
                          "or pdf, or a smaller scale");
  }
  // Split parts are named like stem.2of3.png.
  InParts(figure, part, [&](const Figure& piece, const std::string& name) {
    sink.AddFile(stem + name + ".png", png(piece));
  });
}

// The source line of block `b`'s first byte.
int LineOf(const FoundFunction& f, const FigureBlock& b) {
  // Without line data every block maps to the header's line.
  if (f.body_lines.empty()) return f.header_line;
  // A begin offset past the recorded lines is clamped to the last one, so an offset at the body's
  // end still yields a line.
  return f
      .body_lines[std::min<size_t>(b.source.begin, f.body_lines.size() - 1)];
}

// The source lines of block `b`'s first and last bytes.
BlockLines LinesOf(const FoundFunction& f, const FigureBlock& b) {
  // An empty block has no last byte, so its first line serves for both.
  if (f.body_lines.empty() || b.source.empty()) {
    const int line = LineOf(f, b);
    return {line, line};
  }
  // source.end is exclusive, so the last byte is end - 1, clamped as in LineOf: a block of bytes
  // [10, 14) takes the lines of bytes 10 and 13.
  const size_t last =
      std::min<size_t>(b.source.end - 1, f.body_lines.size() - 1);
  return {LineOf(f, b), f.body_lines[last]};
}

void SvgFiles(const Figure& figure, const std::string& stem,
              std::string_view title, const FoundFunction& f,
              const PictureOptions& options, PictureSink& sink) {
  SvgOptions svg;
  svg.title = title;
  // Tags each block with its first and last source lines; the lambda refers to `f`, so these
  // options must not outlive this call.
  svg.lines_of = [&f](const FigureBlock& b) { return LinesOf(f, b); };
  // Unsplit output, or a figure within the SVG part height, goes to one file; otherwise the parts
  // are named like stem.2of3.svg.
  if (!options.split || figure.height <= kMaxSvgPartHeight) {
    sink.AddFile(stem + ".svg", WriteSvg(figure, svg));
    return;
  }
  InParts(figure, kMaxSvgPartHeight,
          [&](const Figure& piece, const std::string& name) {
            sink.AddFile(stem + name + ".svg", WriteSvg(piece, svg));
          });
}

// Why a function's picture failed, as the report says it.
std::string Failure(const ChosenFunction& f, const std::exception& e) {
  return f.name + ": " + e.what();
}

// Runs `draw` for one function, keeping what it throws as the function's
// failure; returns that failure, or "" when it drew.
template <typename Draw>
std::string Isolated(const ChosenFunction& f, Draw draw) {
  // Only Exception, std::bad_alloc and std::length_error are caught; any other exception passes to
  // the caller and ends the walk.
  try {
    draw();
  } catch (const Exception& e) {
    return Failure(f, e);
  } catch (const std::bad_alloc&) {
    return f.name + ": out of memory";
  } catch (const std::length_error&) {
    // std::length_error is thrown by standard containers asked to grow past their maximum size, so
    // it is reported like running out of memory.
    return f.name + ": out of memory";
  }
  return "";
}

// Walks the chosen functions, each described, to `each(found, chosen)`.
template <typename Each>
class ChosenWalk : public FunctionVisitor {
 public:
  ChosenWalk(std::string_view source, const PictureOptions& options, Each each)
      : source_(source),
        only_line_(options.only_line),
        only_nth_(options.only_nth),
        each_(std::move(each)) {}
  void OnFunction(const FoundFunction& f) override {
    if (!IsChosenLine(f, only_line_)) return;
    // With a line chosen and only_nth at 0 or more, only the function whose count among those on
    // that line equals only_nth is taken: only_nth 1 skips the first and takes the second. The
    // counter grows only for functions that passed the line test, and a negative only_nth takes
    // every one.
    if (only_line_ != 0 && only_nth_ >= 0 && on_line_++ != only_nth_) return;
    each_(f, DescribeFunction(f, source_));
  }

 private:
  std::string_view source_;
  int only_line_;
  int only_nth_;
  int on_line_ = 0;  // functions declared on only_line_ so far
  Each each_;
};

// What the walk does with branches known not to be compiled.
BranchChoice BranchesOf(const PictureOptions& options) {
  // When both are set, active_only takes precedence over known_macros.
  if (options.active_only) return {options.active_only.get(), true};
  return {options.known_macros.get(), false};
}

template <typename Each>
void WalkChosen(std::string_view source, const PictureOptions& options,
                Each each) {
  ChosenWalk<Each> walk(source, options, std::move(each));
  WalkSource(source, options.only_functions, walk, BranchesOf(options));
}

void PerFunctionFiles(std::string_view source, const PictureOptions& options,
                      PictureSink& sink, PictureReport& report) {
  // Every stem is made before drawing begins and is handed out in walk order through k; `at`
  // throws std::out_of_range if the walk yields more functions than the listing did.
  const std::vector<std::string> stems = PictureStems(
      ListChosenFunctions(source, options.only_functions, options.only_line));
  size_t k = 0;
  WalkChosen(source, options,
             [&](const FoundFunction& f, const ChosenFunction& chosen) {
               const std::string& stem = stems.at(k++);
               // Functions are recorded as chosen before the closed check, so unclosed ones appear
               // in the report too.
               report.chosen.push_back(chosen);
               // A body that never closes gets no file and no failure.
               if (!f.closed) return;
               const std::string failure = Isolated(chosen, [&] {
                 // The heading is joined to the figure before any sizing, so the PNG limits and
                 // the SVG split count its height as well.
                 const Figure figure = WithHeading(
                     DrawFunctionFigure(f, options), chosen.declaration);
                 if (options.format == PictureFormat::kSvg) {
                   SvgFiles(figure, stem, chosen.declaration, f, options, sink);
                 } else {
                   PngFiles(figure, stem, options, sink);
                 }
               });
               // After a failure, the walk simply goes on to the next function.
               if (!failure.empty()) report.failures.push_back(failure);
             });
}

// Each chosen function's diagram (or, without one, the note saying why)
// to `page(title, figure)`.
PictureReport PdfPages(std::string_view source, const PictureOptions& options,
                       const PdfPageVisitor& page) {
  PictureReport report;
  WalkChosen(source, options,
             [&](const FoundFunction& f, const ChosenFunction& chosen) {
               report.chosen.push_back(chosen);
               const std::string heading = ShortHeading(chosen.declaration);
               // An unclosed body still gets a page, holding its heading, the note and an empty
               // figure.
               if (!f.closed) {
                 page(heading + "\n" + kNeverCloses, Figure());
                 return;
               }
               Figure figure;
               // figure is assigned inside the guarded draw, so after a failure it stays empty and
               // the page shows the note instead.
               const std::string failure = Isolated(
                   chosen, [&] { figure = DrawFunctionFigure(f, options); });
               if (failure.empty()) {
                 page(heading, figure);
               } else {
                 report.failures.push_back(failure);
                 page(heading + "\nNo diagram: " + failure, Figure());
               }
             });
  return report;
}

// The line of the last byte of [begin, end) of `source`.
int LastLine(std::string_view source, int first_line, size_t begin,
             size_t end) {
  int line = first_line;
  for (size_t i = begin; i < end && i < source.size(); ++i) {
    if (source[i] == '\n' || (source[i] == '\r' && (i + 1 >= source.size() ||
                                                    source[i + 1] != '\n'))) {
      if (i + 1 < end) ++line;
    }
  }
  return line;
}

HtmlFunction PageFunction(std::string_view source, const FoundFunction& f,
                          const ChosenFunction& chosen, const Figure* figure) {
  HtmlFunction h;
  h.name = std::string(f.name);
  h.declaration = chosen.declaration;
  h.first_line = f.header_line;
  // The span runs from the declaration's first byte to body_end.
  h.last_line =
      LastLine(source, f.header_line, f.declaration_begin, f.body_end);
  // Without a figure only the names, lines and note are filled, and line_blocks stays empty.
  if (figure == nullptr) return h;
  for (size_t i = 0; i < figure->blocks.size(); ++i) {
    h.line_blocks.push_back(
        {LineOf(f, figure->blocks[i]), static_cast<int>(i)});
  }
  std::stable_sort(
      h.line_blocks.begin(), h.line_blocks.end(),
      [](const auto& a, const auto& b) { return a.first < b.first; });
  h.line_blocks.erase(std::unique(h.line_blocks.begin(), h.line_blocks.end(),
                                  [](const auto& a, const auto& b) {
                                    return a.first == b.first;
                                  }),
                      h.line_blocks.end());
  return h;
}

// The diagram's parts, each written as soon as it is made.
void PageDiagram(const FoundFunction& f, const HtmlFunction& h, size_t index,
                 const Figure& figure, HtmlPageWriter& page) {
  SvgOptions svg;
  svg.title = h.declaration;
  // Ids are prefixed by a value made from the function's index on the page.
  svg.id_prefix = HtmlIdPrefix(index);
  svg.lines_of = [&f](const FigureBlock& b) { return LinesOf(f, b); };
  svg.links = true;
  // Figures up to kHtmlPartHeight go in as one part; taller ones go in as parts with continuation
  // notes, and the part names are not used.
  if (figure.height <= kHtmlPartHeight) {
    page.AddDiagramPart(WriteSvg(figure, svg));
    return;
  }
  InParts(figure, kHtmlPartHeight,
          [&](const Figure& piece, const std::string&) {
            page.AddDiagramPart(WriteSvg(piece, svg));
          });
}

void HtmlPage(std::string_view source, std::string_view title,
              const PictureOptions& options, PictureSink& sink,
              PictureReport& report) {
  // The page writer hands its bytes straight to the sink as they are made.
  HtmlPageWriter page(
      title, source, [&sink](std::string_view bytes) { sink.AddBytes(bytes); });
  size_t k = 0;
  WalkChosen(source, options,
             [&](const FoundFunction& f, const ChosenFunction& chosen) {
               report.chosen.push_back(chosen);
               // index counts every function walked, drawn or not, in the order of the
               // BeginFunction calls.
               const size_t index = k++;
               Figure figure;
               std::string failure;
               if (f.closed) {
                 failure = Isolated(
                     chosen, [&] { figure = DrawFunctionFigure(f, options); });
               }
               // drawn is false both for unclosed bodies and for failures; only failures get a
               // note.
               const bool drawn = f.closed && failure.empty();
               HtmlFunction h =
                   PageFunction(source, f, chosen, drawn ? &figure : nullptr);
               if (!failure.empty()) {
                 report.failures.push_back(failure);
                 h.note = "No diagram: " + failure;
               }
               // Each function gets BeginFunction, then its diagram parts, then EndFunction, in
               // that order; Finish is called once after the walk.
               page.BeginFunction(h);
               if (drawn) PageDiagram(f, h, index, figure, page);
               page.EndFunction(h);
             });
  page.Finish();
}

void TexFile(std::string_view source, std::string_view title,
             const PictureOptions& options, PictureSink& sink,
             PictureReport& report) {
  TexDocument tex(title, options.labels);
  WalkChosen(source, options,
             [&](const FoundFunction& f, const ChosenFunction& chosen) {
               report.chosen.push_back(chosen);
               // An unclosed body leaves the layout empty and passes an empty body text.
               DiagramLayout layout;
               // No failure is caught in this path, so an exception from the engine ends the whole
               // TeX run.
               if (f.closed) {
                 // struktex draws from the tree alone: the text's cells are
                 // never made.
                 layout.tree =
                     ArrangeDiagram(Widen(f.body_text), options.width,
                                    DrawTimeLimitBefore(options.deadline));
               }
               tex.AddFunction(chosen.declaration, layout,
                               f.closed ? std::string_view(f.body_text)
                                        : std::string_view());
               // The document's text so far is taken after each function and sent on, so output
               // grows function by function; Finish adds the rest.
               sink.AddBytes(tex.Take());
             });
  sink.AddBytes(tex.Finish());
}

class MemorySink : public PictureSink {
 public:
  explicit MemorySink(std::vector<PictureFile>& files) : files_(files) {}
  // Each named file becomes its own entry.
  void AddFile(const std::string& name, std::string bytes) override {
    files_.push_back({name, std::move(bytes)});
  }
  void AddBytes(std::string_view bytes) override {
    // Streamed bytes go to the last entry, opening an unnamed one when there is none yet, so a
    // streamed document becomes one file without a name.
    if (files_.empty()) files_.emplace_back();
    files_.back().bytes.append(bytes);
  }

 private:
  std::vector<PictureFile>& files_;
};

}  // namespace

PictureReport WritePictures(std::string_view source, std::string_view title,
                            const PictureOptions& options, PictureSink& sink) {
  PictureReport report;
  // Each format fills the report during its own walk; the PDF path replaces it with the report
  // that WritePdfPictures returns.
  switch (options.format) {
    case PictureFormat::kSvg:
    case PictureFormat::kPng:
      PerFunctionFiles(source, options, sink, report);
      break;
    case PictureFormat::kPdf:
      report = WritePdfPictures(source, options, sink, nullptr);
      break;
    case PictureFormat::kHtml:
      HtmlPage(source, title, options, sink, report);
      break;
    case PictureFormat::kTex:
      TexFile(source, title, options, sink, report);
      break;
  }
  return report;
}

PictureReport WritePdfPictures(std::string_view source,
                               const PictureOptions& options, PictureSink& sink,
                               const PdfPageVisitor& also) {
  // Pages are written to the sink as the PDF is built; `also`, when given, sees each page's title
  // and figure right after the page is added.
  PdfDocument pdf(options.paper,
                  [&sink](std::string_view bytes) { sink.AddBytes(bytes); });
  PictureReport report =
      PdfPages(source, options, [&](const std::string& title, const Figure& f) {
        pdf.AddDiagram(f, title);
        if (also) also(title, f);
      });
  pdf.Finish();
  return report;
}

void DrawEachPicture(std::string_view source, const PictureOptions& options,
                     const PictureVisitor& each) {
  // A copy with split turned off, so each picture comes back whole as one file; a PNG too tall for
  // one part then throws PictureTooLarge instead of being cut.
  PictureOptions whole = options;
  whole.split = false;
  WalkChosen(
      source, whole, [&](const FoundFunction& f, const ChosenFunction& chosen) {
        std::string bytes;
        // An unclosed body is handed on with empty bytes; no failure is caught here, so a drawing
        // error ends the walk.
        if (f.closed) {
          const Figure figure =
              WithHeading(DrawFunctionFigure(f, whole), chosen.declaration);
          std::vector<PictureFile> files;
          MemorySink memory(files);
          if (whole.format == PictureFormat::kSvg) {
            SvgFiles(figure, chosen.file_stem, chosen.declaration, f, whole,
                     memory);
          } else {
            PngFiles(figure, chosen.file_stem, whole, memory);
          }
          // With split off, SvgFiles and PngFiles add exactly one file, so entry 0 holds the whole
          // picture.
          bytes = std::move(files.at(0).bytes);
        }
        each(chosen, std::move(bytes));
      });
}

PictureResult DrawPictures(std::string_view source, std::string_view title,
                           const PictureOptions& options) {
  PictureResult result;
  // Every named file, and any streamed document, lands in result.files through the memory sink.
  MemorySink sink(result.files);
  result.report = WritePictures(source, title, options, sink);
  return result;
}

}  // namespace qvb
