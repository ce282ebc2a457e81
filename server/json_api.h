// The conversion service in JSON, beside SOAP: a source in, every chosen
// function's diagram out (as text or SVG), or one picture file to
// download. Pure and stateless: any number of threads may call it at once.
// The OpenAPI document (server/web/openapi.json) describes every field and
// status.
#ifndef QVB_SERVER_JSON_API_H_
#define QVB_SERVER_JSON_API_H_

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "server/api_request.h"
#include "server/byte_budget.h"
#include "server/plain_http.h"

namespace qvb {

inline constexpr char kConvertPath[] = "/api/v1/convert";
inline constexpr char kPicturePath[] = "/api/v1/picture";
inline constexpr char kApiPathPrefix[] = "/api/";
inline constexpr char kJsonContentType[] = "application/json";

// The largest request body the JSON paths take, far above any source file
// a person pastes or drops on the page: diagrams of a larger one would be
// too many to look at, and their answer many times the source.
inline constexpr size_t kMaxApiBodyBytes = size_t{4} << 20;
// The most diagram bytes one answer carries: a source of thousands of
// functions, or one deep function at a great width, would otherwise make
// an answer a hundred times its body. Past it: 413, choose functions.
inline constexpr size_t kMaxApiAnswerBytes = size_t{32} << 20;
// The most functions one PDF holds, a page each.
inline constexpr size_t kMaxPdfFunctions = 500;
// What a JSON request holds at its peak while it is answered (its source,
// the engine's tree, the drawings, the pictures and the answer), as a
// multiple of its body: its share of the byte budget. A source of 4 MB, one
// function, peaked at 148 MB drawn as text and at 176 MB as SVG.
inline constexpr size_t kApiBytesPerBodyByte = 43;

// Answers a POST on kConvertPath. The body is a JSON object:
//   "source"   string, required: the C or C++ text
//   "format"   "text" (default) or "svg"
//   "width"    whole number from 30 to 1000 (default 100): columns
//   "function" string: only the functions of this name (IsChosen)
//   "line"     whole number: only the function declared on this line
//   "labels"   "de" or "en": the branch labels of pictures (default T/F)
// and the answer 200 with {"functions": [{"name", "line", "declaration",
// "diagram"}], "notes": [...]}: a text diagram in UTF-8 with LF row ends,
// an SVG document as `vons convert --format svg` writes it; the notes name
// bodies that never close (they get no diagram) and a source without
// functions. Errors are {"error": message}: 415 for a Content-Type other
// than application/json, 413 for a body over kMaxApiBodyBytes, 400 for a
// body that is not UTF-8, not JSON, not an object, or a field missing, of
// the wrong type or out of range, 404 when no function has the name (or
// line) asked for, 413 when the diagrams would be more than
// kMaxApiAnswerBytes (counted as sent), 413 when the work is not done by
// `deadline` (TookTooLong: reading, drawing and writing the answer all
// count), 503 when the server ran out of memory.
PlainAnswer AnswerConvertCall(const PlainRequest& request,
                              ApiDeadline deadline = ApiDeadline::max());

// What an API call counts memory against beyond its request's own share
// (its body times kApiBytesPerBodyByte): the budget that share was taken
// from, and how long to wait for room before answering 503 (busy).
struct ApiBudget {
  ByteBudget* budget = nullptr;  // null: pixels are not counted
  std::chrono::milliseconds wait{std::chrono::seconds(30)};
};

// Answers a POST on kPicturePath: the same request, "format" one of "svg"
// (default), "png", "pdf" or "text"; the answer is the file's bytes with
// its Content-Type and a Content-Disposition naming it after the function
// (SafeFunctionFileName). SVG, PNG and text show one function: 400 when
// the request chooses more than one, or one whose body never closes; a PDF
// holds every chosen function, a page each, at most kMaxPdfFunctions (else
// 413). "style", "scale" (PNG) and "paper" (PDF) as `vons convert`
// takes them. A PNG past kMaxPngPartPixels is refused with 413 (the API
// sends one file; `vons convert -o` cuts a tall one into parts), and its
// pixels, four bytes each, are counted against `pixels`.budget beside the
// request's own share while it is painted: 503 (busy) when they cannot be
// within `pixels`.wait. Errors as AnswerConvertCall.
PlainAnswer AnswerPictureCall(const PlainRequest& request,
                              ApiDeadline deadline = ApiDeadline::max(),
                              ApiBudget pixels = {});

// {"error": message} as an answer of `status`.
PlainAnswer JsonErrorAnswer(int status, std::string_view message);

// Whether `path` is one of the JSON paths, whose errors are JSON.
bool IsApiPath(std::string_view path);

}  // namespace qvb

#endif  // QVB_SERVER_JSON_API_H_
