// The conversion service's answer to one request on its SOAP path, apart
// from HTTP: headers and body in, status, content type and body out. Pure
// and stateless, so any number of worker threads may call it at once.
#ifndef QVB_SERVER_SOAP_ENDPOINT_H_
#define QVB_SERVER_SOAP_ENDPOINT_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qvb {

struct HttpAnswer {
  int status = 200;
  std::string content_type;
  std::string body;
};

// The content type of SOAP envelopes and the WSDL document (the one-line
// reasons of other answers are kTextContentType, plain_http.h).
inline constexpr char kXmlContentType[] = "text/xml; charset=utf-8";

// What a SOAP call holds at its peak, as a multiple of its request's body:
// the body, its text, the engine's tokens and tree or tree and cells, the
// diagram and its answer (a body of 6.4 MB peaked at 179 MB). Its share of
// the byte budget, so that the budget bounds what conversions really hold.
inline constexpr size_t kSoapBytesPerBodyByte = 28;

// What draws a body's diagram; empty: the diagram engine (DrawDiagram).
// Called from any number of threads at once. What it throws becomes a
// Server Fault.
using DiagramDrawing = std::function<std::u16string(std::u16string_view)>;

// Answers a POST of `body` on the service path. `content_type` and
// `soap_action` are the request's header values, nullopt when absent.
// Returns 200 with the CtoVoNS response envelope holding the diagram
// `draw` gives of s_in, or 500 with a Fault: faultcode SOAP-ENV:Client when the
// request is at fault (wrong content type or SOAPAction, not a SOAP 1.1
// envelope, unknown operation, no s_in, ...), SOAP-ENV:Server when the service
// failed (out of memory included). The faultstring says what was wrong.
HttpAnswer AnswerServiceCall(const std::optional<std::string>& content_type,
                             const std::optional<std::string>& soap_action,
                             std::string_view body,
                             const DiagramDrawing& draw = nullptr);

// A 500 answer carrying a Fault with `faultcode` and `faultstring`.
HttpAnswer FaultAnswer(std::string_view faultcode,
                       std::string_view faultstring);

}  // namespace qvb

#endif  // QVB_SERVER_SOAP_ENDPOINT_H_
