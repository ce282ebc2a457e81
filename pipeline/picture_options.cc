/*
 * Maps the lower-case names of picture formats and styles to their enums, and gives each format
 * its file suffix and whether it writes one file per function.
 */
#include "pipeline/picture_options.h"

namespace qvb {

// Matching is exact and case-sensitive, so "SVG" or "svg " gives nothing.
std::optional<PictureFormat> ParsePictureFormat(std::string_view name) {
  if (name == "svg") return PictureFormat::kSvg;
  if (name == "png") return PictureFormat::kPng;
  if (name == "pdf") return PictureFormat::kPdf;
  if (name == "html") return PictureFormat::kHtml;
  if (name == "tex") return PictureFormat::kTex;
  return std::nullopt;
}

std::string_view PictureSuffix(PictureFormat format) {
  switch (format) {
    case PictureFormat::kSvg:
      return ".svg";
    case PictureFormat::kPng:
      return ".png";
    case PictureFormat::kPdf:
      return ".pdf";
    case PictureFormat::kHtml:
      return ".html";
    case PictureFormat::kTex:
      return ".tex";
  }
  // Reached only for a value outside the enum's five members, such as one cast from an int.
  return "";
}

bool IsPerFunction(PictureFormat format) {
  return format == PictureFormat::kSvg || format == PictureFormat::kPng;
}

std::optional<PictureStyle> ParsePictureStyle(std::string_view name) {
  if (name == "din") return PictureStyle::kDin;
  if (name == "rows") return PictureStyle::kRows;
  return std::nullopt;
}

}  // namespace qvb
