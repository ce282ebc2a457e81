// Plain HTTP requests for the server's tests, on libcurl, so that tests can
// send what no SOAP client would: wrong methods, foreign bodies, oversized
// or chunked bodies.
#ifndef QVB_TESTS_SERVER_RAW_HTTP_H_
#define QVB_TESTS_SERVER_RAW_HTTP_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace qvb::testing {

struct RawRequest {
  std::string method = "POST";
  std::string path;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  // When non-zero, the body is instead this many bytes of 'a', made while
  // sending; sent chunked when `chunked`, else with its Content-Length.
  size_t generated_bytes = 0;
  bool chunked = false;
};

struct RawResponse {
  long status = 0;  // 0 when the transfer failed
  std::string error;
  std::string content_type;
  std::string allow;
  std::string connection;
  std::string body;
  // Every header of the answer by its lower-case name (the last of a name).
  std::map<std::string, std::string> headers;
};

// Sends `request` to 127.0.0.1:`port` on a new connection, bypassing any
// proxy. Without an explicit Expect header, none is sent.
RawResponse SendRaw(int port, const RawRequest& request);

// A CtoVoNS request envelope carrying `s_in` as its text (XML-escaped by
// the caller), with the operation `operation` in namespace `ns`.
std::string Envelope(const std::string& operation, const std::string& ns,
                     const std::string& inner);

}  // namespace qvb::testing

#endif  // QVB_TESTS_SERVER_RAW_HTTP_H_
