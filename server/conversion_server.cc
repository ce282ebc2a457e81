#include "server/conversion_server.h"

#include <httplib.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/errors.h"
#include "platform/host_port.h"
#include "protocol/service_binding.h"
#include "protocol/soap_envelope_reader.h"
#include "server/byte_budget.h"
#include "server/connection_acceptor.h"
#include "server/connection_stream.h"
#include "server/duration_text.h"
#include "server/json_api.h"
#include "server/service_routes.h"

namespace qvb {
namespace {

// A worker waits this long for the next bytes of a body, and for a client
// to take more of its answer, before it gives up on the connection.
constexpr std::chrono::milliseconds kIdleReadLimit{10'000};
constexpr std::chrono::milliseconds kWriteLimit{10'000};
// Routing matches paths with std::regex, whose matcher recurses once per
// character: longer paths are turned away before they reach it.
constexpr size_t kMaxPathBytes = 2048;
// Request bodies converted at the same time. The engine's working memory is
// a few tens of times the body, so this keeps a burst of the largest bodies
// to a few gigabytes; small bodies never wait.
constexpr size_t kConversionBudgetBytes = kMaxXmlBytes;

// Conversions that held this much of the budget at once leave a heap worth
// giving back; below it, the allocator's own trimming suffices.
constexpr size_t kReturnMemoryAfterBytes = size_t{64} << 20;

using Clock = std::chrono::steady_clock;

// What the log record needs that httplib does not keep. A worker thread
// serves one connection, and a connection one request, at a time.
struct RequestStats {
  bool started = false;
  Clock::time_point start;
  size_t request_bytes = 0;
};
thread_local RequestStats tls_stats;
// The connection the worker serves, for the reason a body read failed.
thread_local const ConnectionStream* tls_stream = nullptr;

// The library's request handling without its socket loop: its own reads
// every header byte on a worker thread with a timeout per read only, so
// clients that send their headers slowly would hold every worker. Here the
// acceptor waits for header sections, and a worker gets a connection only
// once its header section is in.
class RequestRouter : public httplib::Server {
 public:
  // Reads one request from `stream`, routes it and writes the answer,
  // which says Connection: close.
  void Serve(httplib::Stream& stream) {
    bool closed = false;
    process_request(stream, /*close_connection=*/true, closed, nullptr);
  }
};

// The plain request the routes read, from what the library parsed.
PlainRequest PlainOf(const httplib::Request& req, std::string body) {
  PlainRequest plain;
  plain.method = req.method;
  plain.path = req.path;
  const size_t query = req.target.find('?');
  if (query != std::string::npos) plain.query = req.target.substr(query + 1);
  for (const auto& [name, value] : req.headers) {
    plain.headers.emplace_back(name, value);
  }
  plain.body = std::move(body);
  plain.peer = req.remote_addr;
  return plain;
}

void SetAnswer(httplib::Response& res, PlainAnswer answer) {
  res.status = answer.status;
  for (auto& [name, value] : answer.headers) {
    res.set_header(name, value);
  }
  res.body = std::move(answer.body);
}

// After a refusal that leaves body bytes unread on the connection, the
// client must not send another request on it.
void CloseAfter(httplib::Response& res) {
  res.set_header("Connection", "close");
}

// The JSON API takes far smaller bodies than SOAP (json_api.h); each is
// refused as soon as its size is known.
size_t BodyLimit(const std::string& path) {
  return IsApiPath(path) ? kMaxApiBodyBytes : kMaxXmlBytes;
}

std::string TooLargeText(const std::string& path) {
  return "request body larger than " + std::to_string(BodyLimit(path)) +
         " bytes";
}

}  // namespace

struct ConversionServer::Impl {
  RequestObserver* observer = nullptr;
  ServerLimits limits;
  TrustedProxies trusted;
  ByteBudget own_budget{kConversionBudgetBytes};
  ByteBudget* budget = &own_budget;
  DiagramDrawing draw;
  std::string host;
  std::unique_ptr<ServiceRoutes> routes;
  std::unique_ptr<RequestRouter> router;
  std::unique_ptr<httplib::ThreadPool> workers;
  std::unique_ptr<ConnectionAcceptor> acceptor;
  std::atomic<int> port{0};
  std::atomic<bool> draining{false};

  void Serve(AcceptedConnection connection);
  void Route(const httplib::Request& req, httplib::Response& res,
             std::string body) const;
  // Answers `status` with `reason` and closes the connection.
  void Refuse(const httplib::Request& req, httplib::Response& res, int status,
              std::string reason) const;
  void ReadBodyAndRoute(const httplib::Request& req, httplib::Response& res,
                        const httplib::ContentReader& reader) const;
  void Log(const httplib::Request& req, const httplib::Response& res) const;
  void Configure(RequestRouter& server);
};

void ConversionServer::Impl::Serve(AcceptedConnection connection) {
  const int fd = connection.fd;
  ConnectionStream::Timing timing{Clock::now() + limits.body_deadline,
                                  kIdleReadLimit, kWriteLimit};
  {
    ConnectionStream stream(std::move(connection), timing);
    tls_stream = &stream;
    try {
      router->Serve(stream);
    } catch (...) {
      // The library answers what routing throws; anything else (memory
      // for the answer's head) ends only this connection.
    }
    // A peer that went away gets nothing; there is no one to tell.
    stream.Flush();
    tls_stream = nullptr;
    tls_stats = RequestStats{};
  }
  acceptor->Close(fd);
  // A large conversion grows its thread's part of the heap by hundreds of
  // megabytes, which the allocator keeps for that thread alone: after a
  // burst spread over the workers, the server would hold one such heap per
  // worker for ever. Each is given back when its conversion is done.
  if (budget->TakePeak() >= kReturnMemoryAfterBytes) {
    malloc_trim(0);
  }
}

void ConversionServer::Impl::Route(const httplib::Request& req,
                                   httplib::Response& res,
                                   std::string body) const {
  SetAnswer(res,
            routes->Answer(PlainOf(req, std::move(body)), draining.load()));
}

void ConversionServer::Impl::Refuse(const httplib::Request& req,
                                    httplib::Response& res, int status,
                                    std::string reason) const {
  SetAnswer(res, ServiceRoutes::Refusal(req.path, status, std::move(reason)));
  CloseAfter(res);
}

void ConversionServer::Impl::ReadBodyAndRoute(
    const httplib::Request& req, httplib::Response& res,
    const httplib::ContentReader& reader) const {
  std::string body;
  bool too_large = false;
  const size_t limit = BodyLimit(req.path);
  bool complete = reader([&](const char* data, size_t length) {
    // The limit holds for the decoded body too: a compressed request
    // cannot inflate past it.
    if (length > limit - body.size()) {
      too_large = true;
      return false;
    }
    body.append(data, length);
    return true;
  });
  tls_stats.request_bytes = body.size();
  if (too_large || res.status == 413) {
    Refuse(req, res, 413, TooLargeText(req.path));
    return;
  }
  if (!complete) {
    const ReadFailure failure =
        tls_stream != nullptr ? tls_stream->Failure() : ReadFailure::kNone;
    if (failure == ReadFailure::kDeadline) {
      Refuse(req, res, 408,
             "request body not received within " +
                 DurationText(limits.body_deadline));
    } else if (failure == ReadFailure::kIdle) {
      Refuse(req, res, 408,
             "no request bytes received for " + DurationText(kIdleReadLimit));
    } else {
      Refuse(req, res, 400, "the request body could not be read");
    }
    return;
  }
  Route(req, res, std::move(body));
}

void ConversionServer::Impl::Log(const httplib::Request& req,
                                 const httplib::Response& res) const {
  RequestStats stats = std::exchange(tls_stats, RequestStats{});
  if (observer == nullptr) return;
  RequestRecord record;
  record.time = std::chrono::system_clock::now();
  if (!req.remote_addr.empty()) {
    std::optional<std::string> forwarded_for;
    if (req.has_header("X-Forwarded-For")) {
      forwarded_for = req.get_header_value("X-Forwarded-For");
    }
    record.remote = trusted.ClientAddress(req.remote_addr, forwarded_for);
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

void ConversionServer::Impl::Configure(RequestRouter& server) {
  server.set_payload_max_length(kMaxXmlBytes);

  server.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) {
        tls_stats.started = true;
        tls_stats.start = Clock::now();
        if (req.path.size() > kMaxPathBytes) {
          Refuse(req, res, 414,
                 "request path longer than " + std::to_string(kMaxPathBytes) +
                     " bytes");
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
      [this](const httplib::Request& req, httplib::Response& res) {
        if (req.has_header("Content-Length") &&
            std::strtoull(req.get_header_value("Content-Length").c_str(),
                          nullptr, 10) > BodyLimit(req.path)) {
          Refuse(req, res, 413, TooLargeText(req.path));
          // This early answer goes out without the library's framing.
          res.set_header("Content-Length", std::to_string(res.body.size()));
          return 413;
        }
        return 100;
      });
  server.set_exception_handler([](const httplib::Request& req,
                                  httplib::Response& res,
                                  std::exception_ptr error) {
    std::string what = "unknown failure";
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    if (IsApiPath(req.path)) {
      SetAnswer(res, JsonErrorAnswer(500, "internal server error: " + what));
      return;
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

ConversionServer::ConversionServer(DiagramDrawing draw, ByteBudget* budget)
    : impl_(std::make_unique<Impl>()) {
  impl_->draw = std::move(draw);
  if (budget != nullptr) impl_->budget = budget;
}

ConversionServer::~ConversionServer() { Stop(); }

void ConversionServer::SetObserver(RequestObserver* observer) {
  impl_->observer = observer;
}

void ConversionServer::SetLimits(const ServerLimits& limits) {
  impl_->limits = limits;
}

void ConversionServer::SetTrustedProxies(TrustedProxies trusted) {
  impl_->trusted = std::move(trusted);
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
  auto acceptor = std::make_unique<ConnectionAcceptor>();
  acceptor->Listen(host, port);

  Impl& impl = *impl_;
  impl.host = host;
  impl.draining.store(false);
  RouteSettings settings;
  settings.draw = impl.draw;
  settings.bound_host_port = JoinHostPort(host, acceptor->Port());
  settings.busy_after = impl.limits.budget_wait;
  impl.routes =
      std::make_unique<ServiceRoutes>(std::move(settings), *impl.budget);
  impl.router = std::make_unique<RequestRouter>();
  impl.Configure(*impl.router);
  impl.workers = std::make_unique<httplib::ThreadPool>(
      static_cast<size_t>(threads > 0 ? threads : DefaultThreads()));
  impl.acceptor = std::move(acceptor);
  impl.port.store(impl.acceptor->Port());
  impl.acceptor->Start(
      impl.limits.header_deadline,
      [&impl](AcceptedConnection connection) {
        impl.workers->enqueue([&impl, connection]() mutable {
          impl.Serve(std::move(connection));
        });
      },
      impl.observer);
}

int ConversionServer::Port() const { return impl_->port.load(); }

void ConversionServer::Stop() {
  Impl& impl = *impl_;
  if (impl.acceptor == nullptr) return;
  // Health turns before the door closes, so that whoever finds the door
  // closed finds the health check failing too.
  impl.draining.store(true);
  impl.acceptor->StopAccepting();
  // Every connection accepted reaches the workers before they are told
  // to finish what they have.
  impl.acceptor->WaitForHeaders();
  impl.workers->shutdown();
  impl.acceptor->Join();
  impl.workers.reset();
  impl.acceptor.reset();
  impl.router.reset();
  impl.routes.reset();
  impl.port.store(0);
}

int DefaultThreads() {
  unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::max(16u, 2 * cores));
}

}  // namespace qvb
