// The web page's files (the page, its script and style sheet, the API's
// OpenAPI document), built into the program from server/web so that the
// server needs no file and no other host at run time.
#ifndef QVB_SERVER_WEB_ASSETS_H_
#define QVB_SERVER_WEB_ASSETS_H_

#include <string_view>

namespace qvb {

inline constexpr char kOpenApiPath[] = "/api/v1/openapi.json";

struct WebAsset {
  std::string_view path;  // where the server serves it: "/", "/app.js", ...
  std::string_view content_type;
  std::string_view bytes;
};

// The asset served at `path`, nullptr when there is none.
const WebAsset* FindWebAsset(std::string_view path);

}  // namespace qvb

#endif  // QVB_SERVER_WEB_ASSETS_H_
