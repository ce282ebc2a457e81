// The JSON API's request handling under fuzzing: the body of a request to
// either JSON path, as a client might send anything.
#ifndef QVB_FUZZ_JSON_API_TARGET_H_
#define QVB_FUZZ_JSON_API_TARGET_H_

#include <string>
#include <string_view>

namespace qvb {

// Posts `input` as an application/json body to the convert path
// (AnswerConvertCall) and, unless it asks for PNG or PDF (cairo's painting,
// slow and not this code), to the picture path. Checks, beyond ending at
// all:
// - neither throws;
// - every answer's status is one the API documents for a whole request
//   (200, 400, 404, 413, 503);
// - an error is application/json, strict UTF-8, exactly {"error": text}
//   with a text that is not empty;
// - a conversion is application/json, strict UTF-8, {"functions": [...],
//   "notes": [...]} with each function's name, line (from 1),
//   declaration and diagram, a text diagram's rows ended by LF alone and
//   an SVG diagram a document;
// - a picture has a Content-Disposition naming a file of letters, digits
//   and `_-~.` only.
std::string CheckJsonApi(std::string_view input);

}  // namespace qvb

#endif  // QVB_FUZZ_JSON_API_TARGET_H_
