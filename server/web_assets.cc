/*
 * Serves the built-in page files from a fixed table matched by exact path; the table's views point
 * into arrays from web_files.inc that last as long as the program.
 */
#include "server/web_assets.h"

#include <cstddef>

namespace qvb {
namespace {

#include "server/web_files.inc"

std::string_view Bytes(const unsigned char* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

const WebAsset kAssets[] = {
    {"/", "text/html; charset=utf-8",
     Bytes(kWebFile_index_html, kWebFile_index_html_size)},
    {"/app.js", "text/javascript; charset=utf-8",
     Bytes(kWebFile_app_js, kWebFile_app_js_size)},
    {"/style.css", "text/css; charset=utf-8",
     Bytes(kWebFile_style_css, kWebFile_style_css_size)},
    {kOpenApiPath, "application/json",
     Bytes(kWebFile_openapi_json, kWebFile_openapi_json_size)},
};

}  // namespace

// A linear search where a path must match exactly, so "/index.html" finds nothing.
const WebAsset* FindWebAsset(std::string_view path) {
  for (const WebAsset& asset : kAssets) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

}  // namespace qvb
