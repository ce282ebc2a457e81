#include "server/health_check.h"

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

}  // namespace

HttpAnswer AnswerHealthCheck(bool draining, const DiagramDrawing& draw) {
  if (draining) return Text(503, "draining");
  try {
    HttpAnswer answer =
        AnswerServiceCall("text/xml", std::string("\"") + kServiceAction + "\"",
                          BuildRequestEnvelope(kProbeBody), draw);
    if (answer.status != 200) {
      ReadAnswerEnvelope(answer.body);  // throws the Fault's text
      return Text(503, "the built-in request failed with status " +
                           std::to_string(answer.status));
    }
    std::u16string diagram = ReadAnswerEnvelope(answer.body);
    if (diagram.empty() || diagram.front() != kTopLeftCorner) {
      return Text(503, "the built-in request came back without a diagram");
    }
    return Text(200, "ok");
  } catch (const std::exception& e) {
    return Text(503, std::string("the built-in request failed: ") + e.what());
  }
}

}  // namespace qvb
