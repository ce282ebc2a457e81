// An answer as the bytes that go on the wire: status line with its reason
// phrase, the answer's headers, the framing, and the body.
#ifndef QVB_SERVER_ANSWER_BYTES_H_
#define QVB_SERVER_ANSWER_BYTES_H_

#include <cstddef>
#include <string>

#include "server/plain_http.h"

namespace qvb {

struct AnswerBytes {
  std::string bytes;     // head and body
  size_t head_size = 0;  // of `bytes`, the head's
  size_t body_size = 0;  // the body's, 0 for HEAD
};

// `answer` framed for HTTP/1.1: its own headers but any Connection or
// Content-Length it set, then Content-Length and Connection: close once
// each. For a HEAD request (`head_only`) the body is left out and
// Content-Length is what a GET would carry.
AnswerBytes BuildAnswerBytes(const PlainAnswer& answer, bool head_only);

// "HTTP/1.1 100 Continue" and its empty line.
inline constexpr char kContinueLine[] = "HTTP/1.1 100 Continue\r\n\r\n";

// The reason phrase of `status`, "Unknown" for a status without one.
std::string ReasonPhrase(int status);

}  // namespace qvb

#endif  // QVB_SERVER_ANSWER_BYTES_H_
