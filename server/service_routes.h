// Which answer each request gets, apart from any HTTP library: the
// transport hands over a whole request (its body read under the size
// limit) and writes back the answer. Thread-safe: the server's drawing threads
// call Answer at the same time.
#ifndef QVB_SERVER_SERVICE_ROUTES_H_
#define QVB_SERVER_SERVICE_ROUTES_H_

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "server/api_request.h"
#include "server/byte_budget.h"
#include "server/plain_http.h"
#include "server/soap_endpoint.h"

namespace qvb {

struct RouteSettings {
  // What draws SOAP bodies' diagrams (soap_endpoint.h).
  DiagramDrawing draw;
  // host:port the server is bound to, for a WSDL asked for without a
  // usable Host header.
  std::string bound_host_port;
  // How long a JSON request waits for its share of the byte budget before
  // it is answered 503 (busy); SOAP requests wait as long as it takes, as
  // their clients retry nothing.
  std::chrono::milliseconds busy_after{std::chrono::seconds(30)};
  // How long a JSON request may take once it holds its share of the
  // budget (ServerLimits::api_time_limit).
  std::chrono::milliseconds api_time_limit{std::chrono::seconds(45)};
  // How long work would wait for a drawing thread now (DrawingPool::
  // BusyFor), and how long it may before the health check reports the
  // instance stalled; empty: never stalled.
  std::function<std::chrono::steady_clock::duration()> drawing_busy_for;
  std::chrono::milliseconds stall_limit{std::chrono::seconds(10)};
};

// The routes:
//   POST kServicePath           the SOAP endpoint (soap_endpoint.h)
//   GET/HEAD kWsdlPath          the WSDL, naming the Host the request named
//   GET/HEAD /healthz           health_check.h; 503 while stopping or stalled
//   POST kConvertPath, kPicturePath   the JSON API (json_api.h)
//   GET/HEAD kEmbedPath/ENCODED, POST kEmbedPath   an image link's picture
//                               (embed_route.h), on a drawing thread
//   GET/HEAD /, /app.js, /style.css, kOpenApiPath   the web page's files,
//                               under a strict Content-Security-Policy
//   other methods on these paths   405 with Allow
//   any other path              404
// Errors on the JSON paths are JSON ({"error": ...}); others are a line of
// text. A request with a body holds `budget` by the body's size while it
// is answered, so that a few large bodies at once wait for each other.
class ServiceRoutes {
 public:
  // `budget` outlives the routes.
  ServiceRoutes(RouteSettings settings, ByteBudget& budget);

  // The answer to `request`; `draining` when the server has begun to stop.
  PlainAnswer Answer(const PlainRequest& request, bool draining) const;

  // The answer for a request the transport refused before it was whole
  // (413, 408, 400, 414): JSON on the JSON paths, else text.
  static PlainAnswer Refusal(std::string_view path, int status,
                             std::string reason);

 private:
  PlainAnswer Route(const PlainRequest& request, bool draining,
                    ApiDeadline deadline = ApiDeadline::max()) const;

  RouteSettings settings_;
  ByteBudget& budget_;
};

}  // namespace qvb

#endif  // QVB_SERVER_SERVICE_ROUTES_H_
