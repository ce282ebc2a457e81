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
  // From the moment a request of the JSON API holds its share of the
  // budget to its answer being ready: reading it, drawing it and writing
  // the answer. Past it, 413. With the budget wait, well inside the two
  // minutes a proxy in front waits for an answer.
  std::chrono::milliseconds api_time_limit{std::chrono::seconds(45)};
  // How long the drawing threads may all stay busy, no one of them taking
  // new work, before the health check reports the instance stalled (503),
  // so that a balancer sends work elsewhere. Longer than a large body
  // takes (seconds), shorter than the budget wait.
  std::chrono::milliseconds stall_limit{std::chrono::seconds(10)};
};

}  // namespace qvb

#endif  // QVB_SERVER_SERVER_LIMITS_H_
