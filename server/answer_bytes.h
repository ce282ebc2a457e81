// An answer as the bytes that go on the wire: status line with its reason
// phrase, the answer's headers, the framing, and the body.
#ifndef QVB_SERVER_ANSWER_BYTES_H_
#define QVB_SERVER_ANSWER_BYTES_H_

#include <cstddef>
#include <string>

#include "server/plain_http.h"

namespace qvb {

// Head and body apart, so that a large answer's body goes out as the
// conversion left it, never copied behind its head.
struct AnswerBytes {
  std::string head;  // status line, headers and the empty line
  std::string body;  // empty for HEAD

  size_t size() const { return head.size() + body.size(); }
};

// `answer` framed for HTTP/1.1: its own headers but any Connection or
// Content-Length it set, X-Content-Type-Options: nosniff unless it set
// that, then Content-Length and Connection: close once each. Its body is moved,
// not copied. For a HEAD request (`head_only`) the body is left out and
// Content-Length is what a GET would carry.
AnswerBytes BuildAnswerBytes(PlainAnswer answer, bool head_only);

// "HTTP/1.1 100 Continue" and its empty line.
inline constexpr char kContinueLine[] = "HTTP/1.1 100 Continue\r\n\r\n";

// The reason phrase of `status`, "Unknown" for a status without one.
std::string ReasonPhrase(int status);

}  // namespace qvb

#endif  // QVB_SERVER_ANSWER_BYTES_H_
