// The conversion service over HTTP: SOAP 1.1 CtoVoNS on the fixed service
// path, the WSDL document beside it, Faults and HTTP statuses for every
// bad request, one record per request to an observer. Stateless between
// requests; each request runs on one of a pool of worker threads.
#ifndef QVB_SERVER_CONVERSION_SERVER_H_
#define QVB_SERVER_CONVERSION_SERVER_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "server/request_log.h"

namespace qvb {

// What the server answers:
//   POST kServicePath   200 CtoVoNS response, or 500 Fault (soap_endpoint.h)
//   GET/HEAD kWsdlPath  200 the WSDL document, endpoint at the Host the
//                       request named (else the bound host:port)
//   other methods on these two paths   405 with Allow
//   a body over kMaxXmlBytes (after any Content-Encoding is undone)   413
//   any other path      404
// Error statuses other than Faults carry a one-line text/plain reason.
// Each connection carries one request: the answer says Connection: close.
class ConversionServer {
 public:
  // Answers a POST on an extra path (given to AddPostHandler) with status
  // 200, text/plain, the returned body. For measurements against a
  // trivial handler; the service itself needs none.
  using PostHandler = std::function<std::string(std::string_view body)>;

  ConversionServer();
  // Stops the server if it runs.
  ~ConversionServer();
  ConversionServer(const ConversionServer&) = delete;
  ConversionServer& operator=(const ConversionServer&) = delete;

  // Expects: not running. `observer` (may be null) outlives the server.
  void SetObserver(RequestObserver* observer);
  // Expects: not running; `path` is none of the service's own.
  void AddPostHandler(std::string path, PostHandler handler);

  // Binds `host`:`port` (port 0: a free port the system picks), listens
  // with a deep backlog and serves on `threads` worker threads (0: a
  // default for this machine). Returns once connections are being
  // accepted. Throws UsageError for a port outside 0-65535 or negative
  // threads, ServiceError naming host:port and the reason when it cannot
  // listen there. Expects: not running.
  void Start(const std::string& host, int port, int threads = 0);

  // The port connections are accepted on; 0 when not running.
  int Port() const;
  bool IsRunning() const;

  // Stops accepting, lets the requests in progress finish, and joins every
  // thread. Does nothing when not running. Must not be called from a
  // request handler.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qvb

#endif  // QVB_SERVER_CONVERSION_SERVER_H_
