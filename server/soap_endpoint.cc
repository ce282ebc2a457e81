/*
 * Answers one SOAP call in a fixed order: the Content-Type and SOAPAction headers are checked
 * first, then the envelope is read, then its operation and namespace are compared with the
 * service's, then the diagram is drawn and the response envelope built. Every failure on the way
 * becomes a 500 Fault rather than an escaping exception. What the client sent wrong carries
 * SOAP-ENV:Client; failures in reading, drawing or memory carry SOAP-ENV:Server. No state is kept
 * between calls.
 */
#include "server/soap_endpoint.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>

#include "engine/diagram_engine.h"
#include "platform/errors.h"
#include "protocol/service_binding.h"
#include "protocol/soap_envelope_reader.h"
#include "protocol/soap_envelope_writer.h"
#include "server/plain_http.h"

namespace qvb {
namespace {

constexpr char kClientFault[] = "SOAP-ENV:Client";
constexpr char kServerFault[] = "SOAP-ENV:Server";
constexpr char kOutOfMemory[] = "the server ran out of memory for this request";
constexpr char16_t kAnswerTooLarge[] = u"(diagram too large to send)";

// Header values end up in a faultstring that a user may read: keep them
// short and printable.
std::string Excerpt(std::string_view text) {
  constexpr size_t kMax = 100;
  size_t end = text.size();
  if (end > kMax) {
    // Cut before a UTF-8 continuation byte, not inside a character.
    end = kMax;
    // For example, if byte 100 is the third byte of a character that starts at byte 98, end backs
    // up to 98 and the excerpt keeps bytes 0 to 97.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
      --end;
    }
  }
  std::string out;
  for (char c : text.substr(0, end)) {
    unsigned char u = static_cast<unsigned char>(c);
    // Control bytes and DEL become '?' so the faultstring stays on one line, while bytes from 0x80
    // up are kept so UTF-8 text passes through.
    out.push_back(u < 0x20 || u == 0x7F ? '?' : c);
  }
  if (end < text.size()) out += "...";
  return out;
}

// Returns the faultstring when the headers rule the request out.
std::optional<std::string> CheckHeaders(
    const std::optional<std::string>& content_type,
    const std::optional<std::string>& soap_action) {
  // A missing Content-Type is let through; a present one must give text/xml or application/xml as
  // its media type, and SOAP 1.2's type gets a message of its own.
  if (content_type) {
    std::string type = MediaTypeOf(*content_type);
    if (type == "application/soap+xml") {
      return "SOAP 1.2 requests (application/soap+xml) are not served: "
             "this service speaks SOAP 1.1, sent as text/xml";
    }
    if (type != "text/xml" && type != "application/xml") {
      return "unsupported Content-Type \"" + Excerpt(*content_type) +
             "\": a SOAP 1.1 request is sent as text/xml";
    }
  }
  if (soap_action) {
    std::string_view action = TrimBlanks(*soap_action);
    // One pair of surrounding quotes is dropped after trimming, so a header of "" becomes empty
    // and passes, just as an absent header does.
    if (action.size() >= 2 && action.front() == '"' && action.back() == '"') {
      action = action.substr(1, action.size() - 2);
    }
    // An empty SOAPAction leaves the intent to the envelope.
    if (!action.empty() && action != kServiceAction) {
      return "unknown SOAPAction \"" + Excerpt(action) + "\": expected \"" +
             std::string(kServiceAction) + "\"";
    }
  }
  return std::nullopt;
}

}  // namespace

HttpAnswer FaultAnswer(std::string_view faultcode,
                       std::string_view faultstring) {
  return HttpAnswer{500, kXmlContentType,
                    BuildFaultEnvelope(faultcode, faultstring)};
}

HttpAnswer AnswerServiceCall(const std::optional<std::string>& content_type,
                             const std::optional<std::string>& soap_action,
                             std::string_view body,
                             const DiagramDrawing& draw) {
  if (auto fault = CheckHeaders(content_type, soap_action)) {
    return FaultAnswer(kClientFault, *fault);
  }
  SoapRequest request;
  try {
    request = ReadRequestEnvelope(body);
  } catch (const ServiceError& e) {
    return FaultAnswer(kClientFault, e.what());
  } catch (const std::bad_alloc&) {
    return FaultAnswer(kServerFault, kOutOfMemory);
  } catch (const std::exception& e) {
    return FaultAnswer(kServerFault,
                       std::string("cannot read the request: ") + e.what());
  }
  // Name and namespace must both match: the right name in no namespace is still refused, and the
  // faultstring says which namespace was found.
  if (request.operation != kOperationName ||
      request.operation_namespace != kServiceNamespace) {
    std::string found =
        request.operation_namespace.empty()
            ? "no namespace"
            : "namespace " + Excerpt(request.operation_namespace);
    return FaultAnswer(kClientFault, "unknown operation " +
                                         Excerpt(request.operation) + " in " +
                                         found + ": this service offers " +
                                         kOperationName + " in namespace " +
                                         kServiceNamespace);
  }
  std::u16string diagram;
  try {
    // An empty `draw` falls back to the diagram engine itself.
    diagram = draw ? draw(request.s_in) : DrawDiagram(request.s_in);
  } catch (const std::bad_alloc&) {
    return FaultAnswer(kServerFault, kOutOfMemory);
  } catch (const std::exception& e) {
    return FaultAnswer(kServerFault,
                       std::string("the diagram engine failed: ") + e.what());
  }
  // This try covers both envelope builds, whose allocations can still fail after the diagram is
  // drawn.
  try {
    std::string envelope = BuildResponseEnvelope(diagram);
    // The client takes no answer past the message limit: it would lose the
    // whole file for one body. A body whose very text is too much for one
    // answer gets a note in its place.
    if (envelope.size() > kMaxXmlBytes) {
      // The note takes the diagram's place, so the client still gets a 200 with a well-formed
      // response.
      envelope = BuildResponseEnvelope(NoteDiagram(kAnswerTooLarge));
    }
    return HttpAnswer{200, kXmlContentType, std::move(envelope)};
  } catch (const std::bad_alloc&) {
    return FaultAnswer(kServerFault, kOutOfMemory);
  }
}

}  // namespace qvb
