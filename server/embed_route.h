// Diagrams as image links, for documentation: a Markdown or wiki page
// embeds `<img src="http://server/structogram/svg/ENCODED">`, where
// ENCODED is the source deflated and base64url-encoded, the scheme
// documentation tools use for diagram servers; or a tool POSTs the source
// as text/plain. Pure and stateless, as the JSON API.
#ifndef QVB_SERVER_EMBED_ROUTE_H_
#define QVB_SERVER_EMBED_ROUTE_H_

#include <string>
#include <string_view>

#include "server/api_request.h"
#include "server/json_api.h"
#include "server/plain_http.h"

namespace qvb {

inline constexpr char kEmbedPath[] = "/structogram/svg";

// Whether `path` is kEmbedPath or below it.
bool IsEmbedPath(std::string_view path);

// The source an embed link carries: `encoded` is base64url (the standard
// alphabet's `+` and `/` taken too, padding optional) of the source
// compressed with deflate, zlib-framed or raw. Throws ApiRefusal 400 when
// it is not, 413 when the source would be larger than kMaxApiBodyBytes.
std::string DecodeEmbeddedSource(std::string_view encoded);

// Answers GET kEmbedPath/ENCODED and POST kEmbedPath (the source as the
// body, text/plain, UTF-8) with the SVG picture (image/svg+xml) of one
// function of the source: the one `function` (a name, IsChosen) and
// `line` (its declaration's line) choose in the query, else the first; a
// source without any function is drawn as the body of one. The query may
// also set `style`, `labels` and `width` as the JSON API takes them.
// Errors are text/plain with their status: 400 (not decodable, not UTF-8,
// a bad query value), 404 (no such function), 413 (over the limits), 415
// (a POST not text/plain), 503 when `budget` has no room for the source's
// share (its size times kApiBytesPerBodyByte) within its wait. Past
// `deadline`, 413 as the JSON API.
PlainAnswer AnswerEmbedCall(const PlainRequest& request,
                            ApiDeadline deadline = ApiDeadline::max(),
                            const ApiBudget& budget = {});

}  // namespace qvb

#endif  // QVB_SERVER_EMBED_ROUTE_H_
