// The answer to GET /healthz, for load balancers and supervisors: whether
// this instance takes work now.
#ifndef QVB_SERVER_HEALTH_CHECK_H_
#define QVB_SERVER_HEALTH_CHECK_H_

#include <chrono>

#include "server/soap_endpoint.h"

namespace qvb {

inline constexpr char kHealthPath[] = "/healthz";

struct HealthState {
  // The server has begun to stop.
  bool draining = false;
  // How long work posted now would at least wait for a drawing thread
  // (DrawingPool::BusyFor), and how long it may before the instance is
  // reported stalled.
  std::chrono::steady_clock::duration busy_for{};
  std::chrono::milliseconds stall_limit = std::chrono::milliseconds::max();
};

// 503 "draining\n" while the server stops; 503 "stalled: every drawing
// thread has been busy for N s (limit L s)\n" once the drawing threads
// have taken no new work for longer than the stall limit; otherwise a
// small built-in request goes through the same SOAP endpoint and `draw` as
// every call (on the calling thread), and the answer is 200 "ok\n" when
// its diagram comes back, 503 with the reason when not. text/plain either
// way.
HttpAnswer AnswerHealthCheck(const HealthState& state,
                             const DiagramDrawing& draw = nullptr);

}  // namespace qvb

#endif  // QVB_SERVER_HEALTH_CHECK_H_
