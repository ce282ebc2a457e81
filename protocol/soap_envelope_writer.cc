/*
 * Builds the service's envelopes by concatenation around one fixed Envelope-and-Body opening and
 * closing. The request and the answer share BuildCallEnvelope, which differs between them only in
 * the element names and in how the value is escaped; the fault writes its own Fault element into
 * the same frame.
 */
#include "protocol/soap_envelope_writer.h"

#include <type_traits>

#include "platform/utf8.h"
#include "protocol/service_binding.h"
#include "protocol/xml_escape.h"

namespace qvb {
namespace {

// Ends just inside the open Body; everything written between this and kEnvelopeClose becomes the
// Body's content.
constexpr char kEnvelopeOpen[] =
    "<?xml version=\"1.0\"?>\n"
    "<SOAP-ENV:Envelope"
    " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<SOAP-ENV:Body"
    " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
constexpr char kEnvelopeClose[] = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

// Builds "<NS1:{operation} xmlns:NS1=..."><{param} xsi:type="xsd:string">
// {value}</{param}></NS1:{operation}>" inside the envelope.
// Appends each of `parts` to `out`.
template <typename... Parts>
void Append(std::string& out, const Parts&... parts) {
  (out.append(parts), ...);
}

template <typename Text>
std::string BuildCallEnvelope(std::string_view operation,
                              std::string_view param, Text value) {
  std::string out;
  // The capacity is only a hint for the fixed text plus an escaped value; escaping that grows the
  // value further just reallocates.
  out.reserve(sizeof(kEnvelopeOpen) + sizeof(kEnvelopeClose) + 160 +
              2 * value.size());
  Append(out, kEnvelopeOpen, "<NS1:", operation, " xmlns:NS1=\"",
         kServiceNamespace, "\"><", param, " xsi:type=\"xsd:string\">");
  // Chosen at compile time: a std::string_view value is bytes taken one character per byte and
  // goes to the Latin-1 escaper, while the std::u16string_view of BuildRequestEnvelope and
  // BuildResponseEnvelope goes through the UTF-16 one.
  if constexpr (std::is_same_v<Text, std::string_view>) {
    AppendXmlEscapedLatin1(value, out);
  } else {
    AppendXmlEscaped(value, out);
  }
  Append(out, "</", param, "></NS1:", operation, ">", kEnvelopeClose);
  return out;
}

}  // namespace

std::string BuildRequestEnvelope(std::u16string_view s_in) {
  return BuildCallEnvelope(kOperationName, kParameterName, s_in);
}

std::string BuildRequestEnvelopeLatin1(std::string_view s_in_latin1) {
  return BuildCallEnvelope(kOperationName, kParameterName, s_in_latin1);
}

std::string BuildResponseEnvelope(std::u16string_view result) {
  // The answer's element is the operation name plus "Response", holding a single "return" child, a
  // name that the reader's result choice accepts in any letter case.
  return BuildCallEnvelope(std::string(kOperationName) + "Response", "return",
                           result);
}

std::string BuildFaultEnvelope(std::string_view faultcode,
                               std::string_view faultstring) {
  std::string out = kEnvelopeOpen;
  out += "<SOAP-ENV:Fault><faultcode>";
  // Both texts are converted from UTF-8 to UTF-16 so that the one escaper handles them; a reader
  // of this answer throws the faultstring text as its message.
  AppendXmlEscaped(Utf8ToUtf16(faultcode), out);
  out += "</faultcode><faultstring>";
  AppendXmlEscaped(Utf8ToUtf16(faultstring), out);
  out += "</faultstring></SOAP-ENV:Fault>";
  out += kEnvelopeClose;
  return out;
}

}  // namespace qvb
