#include "server/service_routes.h"

#include <initializer_list>
#include <optional>
#include <utility>

#include "platform/host_port.h"
#include "protocol/service_binding.h"
#include "server/embed_route.h"
#include "server/health_check.h"
#include "server/json_api.h"
#include "server/web_assets.h"
#include "server/wsdl_document.h"

namespace qvb {
namespace {

// The page runs only its own script and style sheet and talks only to
// this server: nothing injected into it can load or send anything.
constexpr char kPagePolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; "
    "img-src 'self' data: blob:; connect-src 'self'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'none'";

PlainAnswer FromHttpAnswer(HttpAnswer answer) {
  return MakeAnswer(answer.status, answer.content_type, std::move(answer.body));
}

// 405 with the Allow header unless the request's method is one of
// `allowed`; `how` says how the path is used.
std::optional<PlainAnswer> MethodRefused(
    const PlainRequest& request,
    std::initializer_list<std::string_view> allowed, std::string_view how) {
  std::string allow;
  for (std::string_view method : allowed) {
    if (request.method == method) return std::nullopt;
    if (!allow.empty()) allow += ", ";
    allow += method;
  }
  PlainAnswer answer =
      ServiceRoutes::Refusal(request.path, 405,
                             "method " + request.method + " not allowed on " +
                                 request.path + ": " + std::string(how));
  answer.SetHeader("Allow", allow);
  return answer;
}

PlainAnswer AssetAnswer(const WebAsset& asset) {
  PlainAnswer answer =
      MakeAnswer(200, asset.content_type, std::string(asset.bytes));
  answer.SetHeader("Content-Security-Policy", kPagePolicy);
  answer.SetHeader("X-Content-Type-Options", "nosniff");
  answer.SetHeader("Referrer-Policy", "no-referrer");
  // A new server may bring a new page; the browser asks each time.
  answer.SetHeader("Cache-Control", "no-cache");
  return answer;
}

// The budget for a JSON request: waited for at most `wait`.
class TimedLease {
 public:
  TimedLease(ByteBudget& budget, size_t bytes, std::chrono::milliseconds wait)
      : budget_(budget), bytes_(bytes) {
    held_ = bytes_ == 0 || budget_.TryAcquireFor(bytes_, wait);
  }
  ~TimedLease() {
    if (held_ && bytes_ != 0) budget_.Release(bytes_);
  }
  TimedLease(const TimedLease&) = delete;
  TimedLease& operator=(const TimedLease&) = delete;
  bool held() const { return held_; }

 private:
  ByteBudget& budget_;
  size_t bytes_;
  bool held_ = false;
};

}  // namespace

ServiceRoutes::ServiceRoutes(RouteSettings settings, ByteBudget& budget)
    : settings_(std::move(settings)), budget_(budget) {}

PlainAnswer ServiceRoutes::Refusal(std::string_view path, int status,
                                   std::string reason) {
  if (IsApiPath(path)) return JsonErrorAnswer(status, reason);
  return TextAnswer(status, std::move(reason));
}

PlainAnswer ServiceRoutes::Answer(const PlainRequest& request,
                                  bool draining) const {
  if (IsEmbedPath(request.path)) {
    // An image link leases by its source, which only its route decodes.
    return Route(request, draining,
                 std::chrono::steady_clock::now() + settings_.api_time_limit);
  }
  if (request.body.empty()) return Route(request, draining);
  if (IsApiPath(request.path)) {
    TimedLease lease(budget_, request.body.size() * kApiBytesPerBodyByte,
                     settings_.busy_after);
    if (!lease.held()) {
      PlainAnswer busy = JsonErrorAnswer(
          503,
          "the server is busy with other conversions: try again in a "
          "few seconds");
      busy.SetHeader("Retry-After", "5");
      return busy;
    }
    return Route(request, draining,
                 std::chrono::steady_clock::now() + settings_.api_time_limit);
  }
  // The lease is taken once the whole body is in, by its decoded size: a
  // client that announces much and sends slowly holds none of the budget
  // meanwhile, and one that sends little that inflates to much holds what
  // its conversion will really cost.
  ByteBudgetLease lease(budget_, request.body.size() * kSoapBytesPerBodyByte);
  return Route(request, draining);
}

PlainAnswer ServiceRoutes::Route(const PlainRequest& request, bool draining,
                                 ApiDeadline deadline) const {
  const std::string& path = request.path;
  if (path == kServicePath) {
    if (auto refused = MethodRefused(
            request, {"POST"}, "the service takes SOAP requests by POST")) {
      return *refused;
    }
    return FromHttpAnswer(AnswerServiceCall(request.Header("Content-Type"),
                                            request.Header("SOAPAction"),
                                            request.body, settings_.draw));
  }
  if (path == kHealthPath) {
    if (auto refused = MethodRefused(request, {"GET", "HEAD"},
                                     "the health check is read by GET")) {
      return *refused;
    }
    HealthState state;
    state.draining = draining;
    if (settings_.drawing_busy_for) {
      state.busy_for = settings_.drawing_busy_for();
    }
    state.stall_limit = settings_.stall_limit;
    return FromHttpAnswer(AnswerHealthCheck(state, settings_.draw));
  }
  if (path == kWsdlPath) {
    if (auto refused =
            MethodRefused(request, {"GET", "HEAD"},
                          "the service description is read by GET")) {
      return *refused;
    }
    const std::optional<std::string> named = request.Header("Host");
    return MakeAnswer(200, kXmlContentType,
                      BuildWsdlDocument(named && IsPlainHostPort(*named)
                                            ? *named
                                            : settings_.bound_host_port));
  }
  if (path == kConvertPath || path == kPicturePath) {
    if (auto refused = MethodRefused(request, {"POST"},
                                     "the API takes its requests by POST")) {
      return *refused;
    }
    return path == kConvertPath
               ? AnswerConvertCall(request, deadline)
               : AnswerPictureCall(request, deadline,
                                   ApiBudget{&budget_, settings_.busy_after});
  }
  if (IsEmbedPath(path)) {
    const bool post = path == kEmbedPath;
    if (auto refused = MethodRefused(
            request,
            post ? std::initializer_list<std::string_view>{"POST"}
                 : std::initializer_list<std::string_view>{"GET", "HEAD"},
            post ? "the source is sent as text/plain by POST"
                 : "an image link is read by GET")) {
      return *refused;
    }
    return AnswerEmbedCall(request, deadline,
                           ApiBudget{&budget_, settings_.busy_after});
  }
  if (const WebAsset* asset = FindWebAsset(path)) {
    if (auto refused = MethodRefused(request, {"GET", "HEAD"},
                                     "the page is read by GET")) {
      return *refused;
    }
    return AssetAnswer(*asset);
  }
  // The path is not echoed: an answer that repeats what a client sent
  // could carry a page of someone else's making.
  return Refusal(path, 404,
                 std::string("no such path (the service answers POST on ") +
                     kServicePath + " and GET on " + kWsdlPath + ")");
}

}  // namespace qvb
