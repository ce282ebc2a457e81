// A request of the JSON API, read from its body in one pass that knows
// the request's fields: each field is checked as soon as it is read, so an
// unknown, repeated or mistyped field ends the reading there, and reading
// takes time in proportion to the body whatever it holds (a document tree
// of an object with many keys would cost their square).
#ifndef QVB_SERVER_API_REQUEST_H_
#define QVB_SERVER_API_REQUEST_H_

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lex/macro_table.h"
#include "picture/figure.h"
#include "pipeline/picture_options.h"

namespace qvb {

// A request the API refuses: the status and the message of its
// {"error": message} answer.
struct ApiRefusal {
  int status;
  std::string message;
};

enum class ApiFormat { kText, kSvg, kPng, kPdf };

struct ApiRequest {
  std::string source;
  ApiFormat format = ApiFormat::kText;
  int width = 100;
  std::optional<std::string> function;
  int line = 0;  // 0: any line
  IfLabels labels = IfLabels::kLetters;
  PictureStyle style = PictureStyle::kDin;
  double scale = kDefaultPngScale;
  Paper paper = Paper::kA4;
  // Only the compiled branches (see ActiveBranches), as far as `defines`
  // (-D arguments) and then `undefines` (-U arguments) tell.
  bool active_only = false;
  std::vector<std::string> defines;
  std::vector<std::string> undefines;
};

// The most names "defines" and "undefines" hold together.
inline constexpr size_t kMaxApiMacros = 1000;

// The macros of `request` for --active-only's drawing, or null when it
// does not ask for it.
std::shared_ptr<const MacroTable> RequestMacros(const ApiRequest& request);

// What is known of the macros of a source sent without the build's flags:
// only what it defines itself, so that pictures grey out `#if 0` and the
// like.
std::shared_ptr<const MacroTable> SourceOwnMacros();

// When a request must be done by; past it, the work ends with
// TookTooLong().
using ApiDeadline = std::chrono::steady_clock::time_point;

// Reads the body of a request: a JSON object of
//   "source"   string, required
//   "format"   "text" or "svg"; with `picture` also "png" and "pdf"
//              (default: "svg" with `picture`, else "text")
//   "width"    whole number from 30 to 1000
//   "function" string
//   "line"     whole number from 1
//   "labels"   "de" or "en"
//   "style"    "din" or "rows"
//   "scale"    number from 0.25 to 8 (PNG)
//   "paper"    "a4", "letter" or "fit" (PDF)
//   "active_only"  true or false
//   "defines"      array of -D arguments ("NAME", "NAME=VALUE"), with
//                  active_only
//   "undefines"    array of macro names, with active_only
// each at most once. Throws ApiRefusal 400 naming the first fault in the
// order the body holds them: not UTF-8 (the byte and its offset), not
// JSON (the parser's message), not an object, an unknown or repeated
// field, a field of the wrong type or out of range, "source" missing;
// TookTooLong() once `deadline` has passed.
ApiRequest ReadApiRequest(std::string_view body, bool picture,
                          ApiDeadline deadline = ApiDeadline::max());

// The refusal of a request whose work outlasted its deadline: 413, as a
// request too large for this service is, with the way out.
ApiRefusal TookTooLong();

}  // namespace qvb

#endif  // QVB_SERVER_API_REQUEST_H_
