// A loopback HTTP server for tests that records the exact bytes each
// request arrived with and the order in which connections open, send and
// close, and answers with canned bytes.
#ifndef QVB_TESTS_CLIENT_RAW_HTTP_SERVER_H_
#define QVB_TESTS_CLIENT_RAW_HTTP_SERVER_H_

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/service_address.h"

namespace qvb::testing {

struct RawReply {
  std::string bytes;
  // Close the connection once the bytes are sent (for answers without a
  // declared length).
  bool close_after = false;
};

// An HTTP/1.1 answer with Content-Type (when not empty) and Content-Length.
RawReply HttpReply(int status, const std::string& reason,
                   const std::string& content_type, const std::string& body,
                   const std::string& extra_headers = "");

class RawHttpServer {
 public:
  // `responder` gets the 0-based index of the request in this server's life
  // and its raw bytes (head and body).
  using Responder = std::function<RawReply(int, const std::string&)>;

  explicit RawHttpServer(Responder responder);
  ~RawHttpServer();

  ServiceAddress Address() const { return {"127.0.0.1", port_}; }
  int Port() const { return port_; }

  std::vector<std::string> Requests() const;
  // "open N", "request N", "close N" with N the 1-based connection number.
  std::vector<std::string> Events() const;
  // Waits up to five seconds for `event` to be recorded.
  bool WaitFor(const std::string& event) const;

 private:
  void Run();
  void Record(std::string event);

  Responder responder_;
  int listen_fd_ = -1;
  int wake_fds_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> requests_;
  std::vector<std::string> events_;
  std::thread thread_;
};

}  // namespace qvb::testing

#endif  // QVB_TESTS_CLIENT_RAW_HTTP_SERVER_H_
