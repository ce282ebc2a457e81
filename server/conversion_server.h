// The conversion service over HTTP: SOAP 1.1 CtoVoNS on the fixed service
// path, the WSDL document beside it, a health check, Faults and HTTP
// statuses for every bad request, one record per request to an observer.
// Stateless between requests; each request is converted on one of a pool
// of drawing threads once its whole body has arrived.
#ifndef QVB_SERVER_CONVERSION_SERVER_H_
#define QVB_SERVER_CONVERSION_SERVER_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "server/byte_budget.h"
#include "server/drawing_pool.h"
#include "server/request_log.h"
#include "server/server_limits.h"
#include "server/soap_endpoint.h"
#include "server/trusted_proxies.h"

namespace qvb {

// How the server is built: what draws, what bounds its memory, how it
// starts its threads.
struct ServerOptions {
  // Draws the diagrams; empty: the diagram engine.
  DiagramDrawing draw;
  // Bounds the bytes of the requests being converted at once; null: the
  // server's own, of kMaxXmlBytes. One given outlives the server, and
  // servers may share it.
  ByteBudget* budget = nullptr;
  // Starts each of the server's threads; empty: std::thread. A host that
  // names or accounts for its threads wraps it.
  ThreadStarter start_thread;
};

// What the server answers: the routes of service_routes.h (the SOAP
// endpoint, its WSDL, the health check, the JSON API and the web page), and
//   a body over kMaxXmlBytes (after any Content-Encoding is undone)   413
//   a request not in by the limits, or idle for 10 s   408
//   a header section over 64 KiB   431
//   a path over 2048 bytes   414
//   a Content-Encoding other than gzip or deflate   415
//   a malformed head (two Content-Lengths, one not a number, ...) or a
//   body that is not whole data of its Content-Encoding   400
// Error statuses other than Faults carry a one-line text/plain reason, or
// on the JSON API's paths {"error": reason}; every status line its reason
// phrase. Each connection carries one request: the answer says
// Connection: close.
//
// Reading and writing are asynchronous on one I/O thread, so a client that
// sends or reads slowly costs a descriptor and a buffer, no thread; a
// request goes to a drawing thread only once its whole body is in.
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
  explicit ConversionServer(ServerOptions options);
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

  // Raises the process's soft limit of open files to its hard limit, binds
  // `host`:`port` (port 0: a free port the system picks), listens with a
  // deep backlog and serves with `threads` drawing threads (0: the
  // default, DefaultThreads()). Returns once connections are being
  // accepted. Throws UsageError for a port outside 0-65535 or negative
  // threads, ServiceError naming host:port and the reason when it cannot
  // listen there, ServiceError "cannot start the server's threads:
  // <reason>" when a thread cannot be started (nothing is left running or
  // bound then). Expects: not running.
  void Start(const std::string& host, int port, int threads = 0);

  // The port connections are accepted on; 0 when not running.
  int Port() const;
  // How many connections the server holds open at once (further ones wait
  // in the system's backlog): the open-file limit less a reserve
  // (open_file_limit.h). 0 when not running.
  int Capacity() const;

  // Drains: the health check answers 503 from now on, the connections the
  // system had completed are accepted and new ones refused, and every
  // request already accepted (waiting for its headers, its body, a drawing
  // thread, or in progress) is answered, one that sends nothing at its
  // header deadline; then every thread is joined. Does nothing when not
  // running. Must not be called from a request handler.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qvb

#endif  // QVB_SERVER_CONVERSION_SERVER_H_
