// The answer to GET /healthz, for load balancers and supervisors: whether
// this instance takes work now.
#ifndef QVB_SERVER_HEALTH_CHECK_H_
#define QVB_SERVER_HEALTH_CHECK_H_

#include "server/soap_endpoint.h"

namespace qvb {

inline constexpr char kHealthPath[] = "/healthz";

// 503 "draining\n" while the server stops (`draining`); otherwise a small
// built-in request goes through the same SOAP endpoint and `draw` as every
// call, and the answer is 200 "ok\n" when its diagram comes back, 503 with
// the reason when not. text/plain either way.
HttpAnswer AnswerHealthCheck(bool draining,
                             const DiagramDrawing& draw = nullptr);

}  // namespace qvb

#endif  // QVB_SERVER_HEALTH_CHECK_H_
