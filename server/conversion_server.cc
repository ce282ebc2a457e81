#include "server/conversion_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <thread>
#include <utility>

#include "platform/errors.h"
#include "server/byte_budget.h"
#include "server/soap_endpoint.h"
#include "server/wsdl_document.h"
#include "service/iquorvimble1.h"
#include "service/soap_xml.h"

namespace qvb {
namespace {

// The compiled library listens with a backlog of 5, so a burst of new
// connections loses SYNs and its clients stall for a second; the socket is
// listened on again with this depth right after binding.
constexpr int kListenBacklog = 1024;
// One request per connection: the service's own client never sends a
// second one on a connection, an idle kept-alive connection would hold a
// worker thread, and the library's wait for the next request cannot be cut
// short, so Stop would wait for it.
constexpr size_t kRequestsPerConnection = 1;
constexpr time_t kKeepAliveSeconds = 2;
constexpr time_t kReadTimeoutSeconds = 10;
constexpr time_t kWriteTimeoutSeconds = 10;
// Routing matches paths with std::regex, whose matcher recurses once per
// character: longer paths are turned away before they reach it.
constexpr size_t kMaxPathBytes = 2048;
constexpr char kTextContentType[] = "text/plain; charset=utf-8";
// Request bodies converted at the same time. The engine's working memory is
// a few tens of times the body, so this keeps a burst of the largest bodies
// to a few gigabytes; small bodies never wait.
constexpr size_t kConversionBudgetBytes = kMaxXmlBytes;

using Clock = std::chrono::steady_clock;

// What the log record needs that httplib does not keep. A worker thread
// serves one connection, and a connection one request, at a time.
struct RequestStats {
  bool started = false;
  Clock::time_point start;
  size_t request_bytes = 0;
};
thread_local RequestStats tls_stats;

// The library's Server with its listening socket in reach, so that the
// backlog can be deepened between bind and accept.
class ListeningServer : public httplib::Server {
 public:
  socket_t ListenSocket() const { return svr_sock_; }
};

void SetText(httplib::Response& res, int status, std::string text) {
  res.status = status;
  text.push_back('\n');
  res.body = std::move(text);
  res.set_header("Content-Type", kTextContentType);
}

// After a refusal that leaves body bytes unread on the connection, the
// client must not send another request on it.
void CloseAfter(httplib::Response& res) {
  res.set_header("Connection", "close");
}

int DefaultThreads() {
  unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::max(16u, 2 * cores));
}

std::string TooLargeText() {
  return "request body larger than " + std::to_string(kMaxXmlBytes) + " bytes";
}

}  // namespace

struct ConversionServer::Impl {
  RequestObserver* observer = nullptr;
  mutable ByteBudget budget{kConversionBudgetBytes};
  std::map<std::string, PostHandler, std::less<>> extra_handlers;
  std::string host;
  std::unique_ptr<ListeningServer> http;
  std::thread listener;
  std::atomic<int> port{0};

  void Route(const httplib::Request& req, httplib::Response& res,
             const std::string& body) const;
  void ReadBodyAndRoute(const httplib::Request& req, httplib::Response& res,
                        const httplib::ContentReader& reader) const;
  std::string WsdlHostPort(const httplib::Request& req) const;
  void Log(const httplib::Request& req, const httplib::Response& res) const;
  void Configure(ListeningServer& server);
};

std::string ConversionServer::Impl::WsdlHostPort(
    const httplib::Request& req) const {
  std::string named = req.get_header_value("Host");
  if (IsPlainHostPort(named)) return named;
  std::string bound = host;
  if (bound.find(':') != std::string::npos) bound = "[" + bound + "]";
  return bound + ":" + std::to_string(port.load());
}

void ConversionServer::Impl::Route(const httplib::Request& req,
                                   httplib::Response& res,
                                   const std::string& body) const {
  const std::string& path = req.path;
  if (path == kServicePath) {
    if (req.method != "POST") {
      res.set_header("Allow", "POST");
      SetText(res, 405,
              "method " + req.method + " not allowed on " + path +
                  ": the service takes SOAP requests by POST");
      return;
    }
    std::optional<std::string> content_type;
    std::optional<std::string> soap_action;
    if (req.has_header("Content-Type")) {
      content_type = req.get_header_value("Content-Type");
    }
    if (req.has_header("SOAPAction")) {
      soap_action = req.get_header_value("SOAPAction");
    }
    HttpAnswer answer = AnswerServiceCall(content_type, soap_action, body);
    res.status = answer.status;
    res.body = std::move(answer.body);
    res.set_header("Content-Type", answer.content_type);
    return;
  }
  if (path == kWsdlPath) {
    if (req.method != "GET" && req.method != "HEAD") {
      res.set_header("Allow", "GET, HEAD");
      SetText(res, 405,
              "method " + req.method + " not allowed on " + path +
                  ": the service description is read by GET");
      return;
    }
    res.status = 200;
    res.body = BuildWsdlDocument(WsdlHostPort(req));
    res.set_header("Content-Type", kXmlContentType);
    return;
  }
  auto extra = extra_handlers.find(path);
  if (extra != extra_handlers.end() && req.method == "POST") {
    res.status = 200;
    res.body = extra->second(body);
    res.set_header("Content-Type", kTextContentType);
    return;
  }
  SetText(res, 404,
          "no such path: " + path + " (the service answers POST on " +
              kServicePath + " and GET on " + kWsdlPath + ")");
}

void ConversionServer::Impl::ReadBodyAndRoute(
    const httplib::Request& req, httplib::Response& res,
    const httplib::ContentReader& reader) const {
  std::string body;
  // The lease covers the body from its reading to the answer; a request of
  // unannounced length takes it once its size is known.
  std::optional<ByteBudgetLease> lease;
  if (req.has_header("Content-Length")) {
    unsigned long long announced = std::strtoull(
        req.get_header_value("Content-Length").c_str(), nullptr, 10);
    if (announced > 0 && announced <= kMaxXmlBytes) {
      lease.emplace(budget, announced);
      body.reserve(announced);
    }
  }
  bool too_large = false;
  bool complete = reader([&](const char* data, size_t length) {
    // The limit holds for the decoded body too: a compressed request
    // cannot inflate past it.
    if (length > kMaxXmlBytes - body.size()) {
      too_large = true;
      return false;
    }
    body.append(data, length);
    return true;
  });
  tls_stats.request_bytes = body.size();
  if (too_large || res.status == 413) {
    SetText(res, 413, TooLargeText());
    CloseAfter(res);
    return;
  }
  if (!complete) {
    SetText(res, 400, "the request body could not be read");
    CloseAfter(res);
    return;
  }
  if (!lease && !body.empty()) lease.emplace(budget, body.size());
  Route(req, res, body);
}

void ConversionServer::Impl::Log(const httplib::Request& req,
                                 const httplib::Response& res) const {
  RequestStats stats = std::exchange(tls_stats, RequestStats{});
  if (observer == nullptr) return;
  RequestRecord record;
  if (!req.remote_addr.empty()) {
    record.remote = req.remote_addr;
  }
  record.method = req.method;
  record.path = req.path;
  record.status = res.status;
  record.request_bytes = stats.request_bytes;
  record.response_bytes = res.body.size();
  if (stats.started) {
    record.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        Clock::now() - stats.start);
  }
  observer->OnRequest(record);
}

void ConversionServer::Impl::Configure(ListeningServer& server) {
  // Plain SO_REUSEADDR: the library's default, SO_REUSEPORT, would let a
  // second server bind the same port and silently take half the requests.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server.set_tcp_nodelay(true);
  server.set_payload_max_length(kMaxXmlBytes);
  server.set_keep_alive_max_count(kRequestsPerConnection);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  server.set_read_timeout(kReadTimeoutSeconds);
  server.set_write_timeout(kWriteTimeoutSeconds);

  server.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) {
        tls_stats.started = true;
        tls_stats.start = Clock::now();
        if (req.path.size() > kMaxPathBytes) {
          SetText(res, 414,
                  "request path longer than " + std::to_string(kMaxPathBytes) +
                      " bytes");
          CloseAfter(res);
          return httplib::Server::HandlerResponse::Handled;
        }
        // A request with neither Content-Length nor Transfer-Encoding has
        // no body; the library would wait for the connection to close.
        if (!req.has_header("Content-Length") &&
            !req.has_header("Transfer-Encoding")) {
          Route(req, res, std::string());
          return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
      });
  // Refuse an oversized body before the client sends it.
  server.set_expect_100_continue_handler(
      [](const httplib::Request& req, httplib::Response& res) {
        if (req.has_header("Content-Length") &&
            std::strtoull(req.get_header_value("Content-Length").c_str(),
                          nullptr, 10) > kMaxXmlBytes) {
          SetText(res, 413, TooLargeText());
          CloseAfter(res);
          // This early answer goes out without the library's framing.
          res.set_header("Content-Length", std::to_string(res.body.size()));
          return 413;
        }
        return 100;
      });
  server.set_exception_handler([](const httplib::Request&,
                                  httplib::Response& res,
                                  std::exception_ptr error) {
    std::string what = "unknown failure";
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    HttpAnswer fault =
        FaultAnswer("SOAP-ENV:Server", "internal server error: " + what);
    res.status = fault.status;
    res.body = std::move(fault.body);
    res.set_header("Content-Type", fault.content_type);
  });
  server.set_logger([this](const httplib::Request& req,
                           const httplib::Response& res) { Log(req, res); });

  // Every path goes through Route, so that each method reads its body
  // under the size limit and unknown paths get a reasoned 404.
  const std::string any = ".*";
  auto with_body = [this](const httplib::Request& req, httplib::Response& res,
                          const httplib::ContentReader& reader) {
    ReadBodyAndRoute(req, res, reader);
  };
  // GET and OPTIONS take no body: the library leaves one unread, so a
  // client that sent one must not reuse the connection.
  auto without_body = [this](const httplib::Request& req,
                             httplib::Response& res) {
    Route(req, res, std::string());
    CloseAfter(res);
  };
  server.Post(any, with_body);
  server.Put(any, with_body);
  server.Patch(any, with_body);
  server.Delete(any, with_body);
  server.Get(any, without_body);
  server.Options(any, without_body);
}

ConversionServer::ConversionServer() : impl_(std::make_unique<Impl>()) {}

ConversionServer::~ConversionServer() { Stop(); }

void ConversionServer::SetObserver(RequestObserver* observer) {
  impl_->observer = observer;
}

void ConversionServer::AddPostHandler(std::string path, PostHandler handler) {
  impl_->extra_handlers[std::move(path)] = std::move(handler);
}

void ConversionServer::Start(const std::string& host, int port, int threads) {
  if (port < 0 || port > 65535) {
    throw UsageError("port " + std::to_string(port) +
                     " is out of range (0 to 65535)");
  }
  if (threads < 0) {
    throw UsageError("thread count " + std::to_string(threads) +
                     " is negative");
  }
  Stop();
  auto server = std::make_unique<ListeningServer>();
  impl_->host = host;
  impl_->Configure(*server);
  const size_t pool =
      static_cast<size_t>(threads > 0 ? threads : DefaultThreads());
  server->new_task_queue = [pool] { return new httplib::ThreadPool(pool); };

  errno = 0;
  int bound = port == 0 ? server->bind_to_any_port(host)
                        : (server->bind_to_port(host, port) ? port : -1);
  std::string where =
      (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
      std::to_string(port);
  if (bound <= 0) {
    int error = errno;
    throw ServiceError(
        "cannot listen on " + where + ": " +
        (error != 0 ? std::strerror(error) : "the address cannot be used"));
  }
  if (::listen(server->ListenSocket(), kListenBacklog) != 0) {
    int error = errno;
    throw ServiceError("cannot listen on " + where + ": " +
                       std::strerror(error));
  }

  auto finished = std::make_shared<std::atomic<bool>>(false);
  ListeningServer* raw = server.get();
  std::thread listener([raw, finished] {
    raw->listen_after_bind();
    finished->store(true);
  });
  // stop() only takes effect on a running server, so Start returns once
  // the accept loop has begun.
  while (!raw->is_running() && !finished->load()) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  if (!raw->is_running()) {
    listener.join();
    throw ServiceError("cannot serve on " + where +
                       ": the accept loop ended at once");
  }
  impl_->http = std::move(server);
  impl_->listener = std::move(listener);
  impl_->port.store(bound);
}

int ConversionServer::Port() const { return impl_->port.load(); }

bool ConversionServer::IsRunning() const {
  return impl_->http != nullptr && impl_->http->is_running();
}

void ConversionServer::Stop() {
  if (impl_->http == nullptr) return;
  impl_->http->stop();
  if (impl_->listener.joinable()) impl_->listener.join();
  impl_->http.reset();
  impl_->port.store(0);
}

}  // namespace qvb
