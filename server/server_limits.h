// How long a client of the conversion server may take to send its request.
#ifndef QVB_SERVER_SERVER_LIMITS_H_
#define QVB_SERVER_SERVER_LIMITS_H_

#include <chrono>

namespace qvb {

struct ServerLimits {
  // From the connection's accept to the end of its header section; past
  // it the connection gets 408 and is closed, having held no drawing thread.
  std::chrono::milliseconds header_deadline{std::chrono::seconds(5)};
  // From the end of the header section to the last byte of the body; past
  // it, 408. A body arriving holds no drawing thread either.
  std::chrono::milliseconds body_deadline{std::chrono::seconds(60)};
  // How long a request of the JSON API waits for its share of the
  // conversion budget before it is answered 503 (busy): a page's user
  // learns to come back instead of waiting on a silent page.
  std::chrono::milliseconds budget_wait{std::chrono::seconds(30)};
};

}  // namespace qvb

#endif  // QVB_SERVER_SERVER_LIMITS_H_
