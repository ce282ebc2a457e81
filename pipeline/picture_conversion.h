// The picture formats of one source text: every chosen function drawn by
// the engine in this process and written as SVG, PNG, PDF, HTML or LaTeX,
// one function at a time, so that a source of any size is drawn in the
// memory its largest function takes.
#ifndef QVB_PIPELINE_PICTURE_CONVERSION_H_
#define QVB_PIPELINE_PICTURE_CONVERSION_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/pdf_document.h"
#include "pipeline/chosen_function.h"
#include "pipeline/picture_options.h"

namespace qvb {

// Where the pictures of one source go.
class PictureSink {
 public:
  virtual ~PictureSink() = default;
  // SVG, PNG: one file, a function's picture or one part of it.
  virtual void AddFile(const std::string& name, std::string bytes) = 0;
  // PDF, HTML, LaTeX: the document's next bytes.
  virtual void AddBytes(std::string_view bytes) = 0;
};

struct PictureReport {
  // Every chosen function in source order, closed or not.
  std::vector<ChosenFunction> chosen;
  // The functions whose picture could not be made, each "NAME: reason" (a
  // picture too large to draw as pixels, or a fault of drawing); every
  // other picture was made. A document says so in the function's place.
  std::vector<std::string> failures;
};

// Draws every function of `source` (UTF-8) that `options` choose as
// options.format into `sink`, one at a time in source order.
// SVG and PNG: a file per closed function, named PictureStems + suffix
// (`f.svg`, `A.f.42.png`, `f.7.31.svg`); with options.split a picture
// taller than kMaxSvgPartHeight or a PNG part (PngPartHeight) is cut
// between rows into parts `STEM.KofN.SUFFIX`, each saying where it goes
// on; a PNG past kMaxPngPixels in all fails. Each picture is headed by its
// function's declaration.
// PDF, HTML, LaTeX: one document headed (HTML, LaTeX) by `title`, a
// function after another.
// Throws what the sink throws, and Exception when a document cannot be
// made at all (cairo fails).
PictureReport WritePictures(std::string_view source, std::string_view title,
                            const PictureOptions& options, PictureSink& sink);

// Hears of each diagram a PDF receives, with the title it is headed by (a
// figure of no height for a function without one).
using PdfPageVisitor =
    std::function<void(const std::string& title, const Figure& figure)>;

// WritePictures for options.format kPdf that also hands each diagram to
// `also`, as it is added: so that the diagrams of many sources can go into
// one more document without being drawn twice.
PictureReport WritePdfPictures(std::string_view source,
                               const PictureOptions& options, PictureSink& sink,
                               const PdfPageVisitor& also);

// Hears of each chosen function and its picture's bytes (empty when the
// body never closes).
using PictureVisitor =
    std::function<void(const ChosenFunction& function, std::string bytes)>;

// Draws every function of `source` that options choose as options.format
// (kSvg or kPng) as one file each (never in parts: options.split is not
// read), and hands each to `each` before the next is drawn. `each` may
// throw to end the walk. Throws PictureTooLarge for a PNG that cannot be
// one file.
void DrawEachPicture(std::string_view source, const PictureOptions& options,
                     const PictureVisitor& each);

struct PictureFile {
  std::string name;  // SVG, PNG: as WritePictures names it; else empty
  std::string bytes;
};

struct PictureResult {
  std::vector<PictureFile> files;  // one for a document
  PictureReport report;
};

// WritePictures into memory: for tests and for answers that are sent
// whole.
PictureResult DrawPictures(std::string_view source, std::string_view title,
                           const PictureOptions& options);

}  // namespace qvb

#endif  // QVB_PIPELINE_PICTURE_CONVERSION_H_
