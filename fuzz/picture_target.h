// The picture writers under fuzzing: a source file drawn as SVG, an HTML
// page, a LaTeX document and a PDF, the way `vons convert --format` draws
// it.
#ifndef QVB_FUZZ_PICTURE_TARGET_H_
#define QVB_FUZZ_PICTURE_TARGET_H_

#include <string>
#include <string_view>

namespace qvb {

// Reads `input` as a C or C++ source and draws every function in each of
// those formats. Checks, beyond ending at all:
// - no writer throws;
// - each SVG is well-formed XML whose root is <svg>, holding no element
//   or attribute that runs or loads anything (script, foreignObject, an
//   on* attribute, a link leaving the picture), and every word of its
//   body (bar the keywords the shapes stand for) in its text, in order;
// - the HTML page holds only the elements and attributes the page is made
//   of, one script (its own), and links that stay inside the page;
// - the LaTeX document has balanced braces, every character LaTeX treats
//   specially escaped (no `%`, `#`, `$`, `&`, `^`, `_` or `~` without its
//   backslash), only the control words its writer uses, and no line TeX's
//   input buffer could not read;
// - the PDF is a PDF.
std::string CheckPictures(std::string_view input);

}  // namespace qvb

#endif  // QVB_FUZZ_PICTURE_TARGET_H_
