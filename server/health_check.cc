/*
 * Answers the health check. It first reports draining, then a stall, where every drawing thread
 * has been busy longer than its limit. Otherwise it sends a real SOAP request through the same
 * conversion path as clients, using the server's drawing function. It answers 200 only when a
 * diagram comes back; any failure, thrown or returned, becomes a 503 with its reason.
 */
#include "server/health_check.h"

#include <cstdio>
#include <exception>
#include <string>

#include "protocol/service_binding.h"
#include "protocol/soap_envelope_reader.h"
#include "protocol/soap_envelope_writer.h"
#include "server/plain_http.h"

namespace qvb {
namespace {

// A branch and a loop: enough to take the engine through its layout.
constexpr char16_t kProbeBody[] =
    u"int n = 0; while (n < 3) { if (n == 1) n += 2; else n++; } return n; }";
// Every diagram starts with its top-left corner, code page 437's 218.
constexpr char16_t kTopLeftCorner = 218;

HttpAnswer Text(int status, const std::string& text) {
  return HttpAnswer{status, kTextContentType, text + "\n"};
}

// One decimal place, so 2.25 seconds prints as "2.2 s" or "2.3 s", as printf rounds.
std::string Seconds(std::chrono::steady_clock::duration d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s",
                std::chrono::duration<double>(d).count());
  return text;
}

}  // namespace

HttpAnswer AnswerHealthCheck(const HealthState& state,
                             const DiagramDrawing& draw) {
  if (state.draining) return Text(503, "draining");
  // The test is strictly greater, so a busy time equal to the limit still counts as healthy.
  if (state.busy_for > state.stall_limit) {
    return Text(503, "stalled: every drawing thread has been busy for " +
                         Seconds(state.busy_for) + " (limit " +
                         Seconds(state.stall_limit) + ")");
  }
  try {
    HttpAnswer answer =
        AnswerServiceCall("text/xml", std::string("\"") + kServiceAction + "\"",
                          BuildRequestEnvelope(kProbeBody), draw);
    if (answer.status != 200) {
      // If the Fault can be read it throws, and the catch below reports its text; only a body that
      // gives no such error reaches the generic status message.
      ReadAnswerEnvelope(answer.body);  // throws the Fault's text
      return Text(503, "the built-in request failed with status " +
                           std::to_string(answer.status));
    }
    std::u16string diagram = ReadAnswerEnvelope(answer.body);
    // An empty diagram, or one that does not open with the corner every diagram starts with,
    // counts as a failed conversion even with status 200.
    if (diagram.empty() || diagram.front() != kTopLeftCorner) {
      return Text(503, "the built-in request came back without a diagram");
    }
    return Text(200, "ok");
  } catch (const std::exception& e) {
    return Text(503, std::string("the built-in request failed: ") + e.what());
  }
}

}  // namespace qvb
