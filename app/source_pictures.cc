/*
 * Decodes converted bytes for drawing and holds the function list of one source. The constructor
 * lists every function once and, for each, works out its file stem and its place among the
 * functions on the same line. Draw later has DrawPictures make only that function, unsplit, in the
 * format asked for.
 */
#include "app/source_pictures.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "encoding/ansi_code_page.h"
#include "encoding/utf8_detection.h"
#include "pipeline/picture_conversion.h"
#include "platform/errors.h"

namespace qvb {
namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  // A suffix longer than the text cannot match, and the check also keeps the start of the
  // comparison inside the text.
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(),
                    text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace

std::string PictureText(std::string bytes, TextMode mode) {
  // Bytes that pass as UTF-8 are kept even in GbMode; only the others are decoded as code page
  // 936.
  if (mode == TextMode::GbMode && !LooksLikeUtf8(bytes)) {
    return Cp936ToUtf8(bytes);
  }
  return bytes;
}

std::optional<PictureFormat> SavedPictureFormat(std::string_view path) {
  // The first format whose suffix ends the path is taken, so "x.svg.png" is a PNG.
  for (PictureFormat format :
       {PictureFormat::kSvg, PictureFormat::kPng, PictureFormat::kPdf}) {
    if (EndsWithNoCase(path, PictureSuffix(format))) return format;
  }
  return std::nullopt;
}

SourcePictures::SourcePictures(std::string source, std::string title)
    : source_(std::move(source)), title_(std::move(title)) {
  functions_ = ListChosenFunctions(source_, {}, 0);
  stems_ = PictureStems(functions_);
  nth_on_line_.resize(functions_.size());
  for (size_t i = 0; i < functions_.size(); ++i) {
    nth_on_line_[i] = static_cast<int>(std::count_if(
        functions_.begin(), functions_.begin() + i,
        [&](const ChosenFunction& f) { return f.line == functions_[i].line; }));
  }
}

std::string SourcePictures::Label(size_t i) const {
  const ChosenFunction& f = functions_.at(i);
  std::string label = f.name + "  (line " + std::to_string(f.line);
  if (!f.closed) label += ", never closes";
  return label + ")";
}

std::string SourcePictures::FileName(size_t i, PictureFormat format) const {
  // An empty stem falls back to the function's own file_stem.
  const std::string& stem =
      stems_.at(i).empty() ? functions_.at(i).file_stem : stems_.at(i);
  return stem + std::string(PictureSuffix(format));
}

std::string SourcePictures::Draw(size_t i, PictureFormat format) const {
  const ChosenFunction& f = functions_.at(i);
  if (!f.closed) {
    throw Exception(f.name + ": the body never closes, so it has no picture");
  }
  PictureOptions options;
  options.format = format;
  // The pane shows a function as one picture, and a saved file holds it
  // whole.
  options.split = false;
  // Together, only_line and only_nth pick the one function out of the whole source.
  options.only_line = f.line;
  options.only_nth = nth_on_line_.at(i);
  PictureResult result = DrawPictures(source_, title_, options);
  // The first failure reported becomes the exception, even when a file was drawn as well.
  if (!result.report.failures.empty()) {
    throw Exception(result.report.failures.front());
  }
  // With split off and one function picked, one file is expected; any other count is an error.
  if (result.files.size() != 1) {
    throw Exception(f.name + ": no picture was drawn");
  }
  return std::move(result.files.front().bytes);
}

}  // namespace qvb
