// What the conversion server tells its host about each request it answered:
// one record per request, never the body. The server hands records to an
// observer; the host decides where the lines go (`vons serve`: stderr).
#ifndef QVB_SERVER_REQUEST_LOG_H_
#define QVB_SERVER_REQUEST_LOG_H_

#include <chrono>
#include <cstddef>
#include <string>

namespace qvb {

struct RequestRecord {
  std::chrono::system_clock::time_point time;  // when the answer went out
  std::string remote;                          // peer address, "" when unknown
  std::string method;  // as received, "" when the request line was unreadable
  std::string path;    // decoded path without the query
  int status = 0;      // HTTP status of the answer
  size_t request_bytes = 0;   // body bytes received
  size_t response_bytes = 0;  // body bytes sent
  // From routing to the answer sent; for a request refused before its
  // header section was complete, from the accept.
  std::chrono::microseconds elapsed{0};
};

// Receives one record per answered request. Called from the server's
// threads (its I/O thread once an answer has gone out), possibly at the
// same time: implementations must be thread-safe and quick (every
// connection waits for the call).
class RequestObserver {
 public:
  virtual ~RequestObserver() = default;
  virtual void OnRequest(const RequestRecord& record) = 0;
};

// One log line without its line end, starting with the time in ISO 8601
// UTC to the millisecond, e.g.
// "2024-05-06T07:08:09.123Z 127.0.0.1 POST /x 200 in=311 out=1290 0.84ms".
// Method and path come from
// the network, so control characters, spaces and bytes above 126 appear as
// \xHH and a path is cut after 200 bytes: a request cannot forge lines.
std::string FormatRequestRecord(const RequestRecord& record);

}  // namespace qvb

#endif  // QVB_SERVER_REQUEST_LOG_H_
