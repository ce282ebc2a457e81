// The conversion service over HTTP: SOAP 1.1 CtoVoNS on the fixed service
// path, the WSDL document beside it, a health check, Faults and HTTP
// statuses for every bad request, one record per request to an observer.
// Stateless between requests; each request runs on one of a pool of worker
// threads once its header section has arrived, and is converted once its
// body has.
#ifndef QVB_SERVER_CONVERSION_SERVER_H_
#define QVB_SERVER_CONVERSION_SERVER_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "server/byte_budget.h"
#include "server/request_log.h"
#include "server/soap_endpoint.h"
#include "server/trusted_proxies.h"

namespace qvb {

// How long a client may take to send its request.
struct ServerLimits {
  // From the connection's accept to the end of its header section; past
  // it the connection gets 408 and is closed, having held no worker.
  std::chrono::milliseconds header_deadline{std::chrono::seconds(5)};
  // From the moment a worker takes the connection up (its header section
  // in) to the last byte of the body; past it, 408. Counted from there and
  // not from the accept, so that time spent queued for a worker under load
  // does not count against the client.
  std::chrono::milliseconds body_deadline{std::chrono::seconds(60)};
  // How long a request of the JSON API waits for its share of the
  // conversion budget before it is answered 503 (busy): a page's user
  // learns to come back instead of waiting on a silent page.
  std::chrono::milliseconds budget_wait{std::chrono::seconds(30)};
};

// What the server answers: the routes of service_routes.h (the SOAP
// endpoint, its WSDL, the health check, the JSON API and the web page), and
//   a body over kMaxXmlBytes (after any Content-Encoding is undone)   413
//   a request not in by the limits, or idle for 10 s   408
//   a header section over 64 KiB   431
// Error statuses other than Faults carry a one-line text/plain reason, or
// on the JSON API's paths {"error": reason}.
// Each connection carries one request: the answer says Connection: close.
// A request is converted under a byte budget taken by its decoded body
// once the body is complete, so that a few large bodies at once wait for
// each other instead of taking the machine's memory.
class ConversionServer {
 public:
  // `draw` draws the diagrams; without one, the diagram engine. `budget`
  // (may be null: the server's own, of kMaxXmlBytes) bounds the bytes of
  // the requests being converted at once; one given outlives the server,
  // and servers may share it.
  explicit ConversionServer(DiagramDrawing draw = {},
                            ByteBudget* budget = nullptr);
  // Stops the server if it runs.
  ~ConversionServer();
  ConversionServer(const ConversionServer&) = delete;
  ConversionServer& operator=(const ConversionServer&) = delete;

  // Expects: not running. `observer` (may be null) outlives the server.
  void SetObserver(RequestObserver* observer);
  // Expects: not running. The defaults are the service's own.
  void SetLimits(const ServerLimits& limits);
  // Expects: not running. Whose X-Forwarded-For names the client a request
  // is logged for; the default trusts a proxy on loopback.
  void SetTrustedProxies(TrustedProxies trusted);

  // Binds `host`:`port` (port 0: a free port the system picks), listens
  // with a deep backlog and serves on `threads` worker threads (0: the
  // default, DefaultThreads()). Returns once connections are being
  // accepted. Throws UsageError for a port outside 0-65535 or negative
  // threads, ServiceError naming host:port and the reason when it cannot
  // listen there. Expects: not running.
  void Start(const std::string& host, int port, int threads = 0);

  // The port connections are accepted on; 0 when not running.
  int Port() const;

  // Drains: the health check answers 503 from now on, new connections are
  // refused, and every request already accepted (waiting for its headers,
  // queued, or in progress) is answered; then every thread is joined. Does
  // nothing when not running. Must not be called from a request handler.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Two worker threads per core, at least 16: a worker also waits for the
// bodies of slow clients and for its share of the budget, and the
// conversions themselves must still find a thread for every core.
int DefaultThreads();

}  // namespace qvb

#endif  // QVB_SERVER_CONVERSION_SERVER_H_
