// The pictures of one converted source as the window's picture pane lists,
// shows and saves them: one function at a time, drawn in this process when
// it is asked for, so that a long source costs only the list up front.
// Nothing here needs Qt.
#ifndef QVB_APP_SOURCE_PICTURES_H_
#define QVB_APP_SOURCE_PICTURES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/chosen_function.h"
#include "pipeline/picture_options.h"
#include "pipeline/text_mode.h"

namespace qvb {

// The UTF-8 text pictures are drawn from, given the bytes ConvertSource
// read in `mode`: in GbMode bytes that are not UTF-8 are code page 936
// (the re-encoded copy, or a GBK source) and are decoded from it; any
// other bytes are taken as they are. Throws Exception only when the
// system lacks the code page's converter.
std::string PictureText(std::string bytes, TextMode mode);

// The format a picture is saved in, from the suffix of `path` in any
// case: ".svg", ".png" or ".pdf"; nothing for another suffix or none.
std::optional<PictureFormat> SavedPictureFormat(std::string_view path);

class SourcePictures {
 public:
  SourcePictures() = default;
  // Lists every function of `source` (UTF-8) in source order, closed or
  // not, without drawing any. `title` names the source in documents.
  SourcePictures(std::string source, std::string title);

  size_t size() const { return functions_.size(); }
  const ChosenFunction& Function(size_t i) const { return functions_.at(i); }
  // Whether function `i` has a picture: its body closes.
  bool HasPicture(size_t i) const { return functions_.at(i).closed; }
  // What the list of functions shows of function `i`: its name and line,
  // and that its body never closes when it has no picture.
  std::string Label(size_t i) const;
  // The name a saved picture of function `i` is offered under: its file
  // name as `vons convert` gives it (PictureStems) with the suffix of
  // `format`; "NAME.pdf" for the one document.
  std::string FileName(size_t i, PictureFormat format) const;
  // Function `i` alone, drawn whole into one file: an SVG picture, a PNG
  // picture at kDefaultPngScale, or a PDF document of the one diagram.
  // Throws Exception saying why when it has no picture or its picture
  // cannot be made (a PNG too large to draw as pixels).
  std::string Draw(size_t i, PictureFormat format) const;

 private:
  std::string source_;
  std::string title_;
  std::vector<ChosenFunction> functions_;
  std::vector<std::string> stems_;
  // Each function's place among those declared on its line, from 0: two
  // overloads defined on one line are drawn apart by it.
  std::vector<int> nth_on_line_;
};

}  // namespace qvb

#endif  // QVB_APP_SOURCE_PICTURES_H_
