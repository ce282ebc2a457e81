// Reading the two SOAP messages of the conversion service, the request the
// server takes and the answer the client takes, as a stream: nothing of a
// message is held but the value it carries.
#ifndef QVB_PROTOCOL_SOAP_ENVELOPE_READER_H_
#define QVB_PROTOCOL_SOAP_ENVELOPE_READER_H_

#include <string>
#include <string_view>

#include "protocol/xml_reader.h"

namespace qvb {

// Reads the body of an answer (already past the HTTP status and content-type
// checks) and returns the result value. The encoding is the one the
// document declares or its byte-order mark shows, UTF-8 by default.
// Throws ServiceError with the message that fits the failure:
//   over kMaxXmlBytes      "The SOAP response is too large: ..."
//   a DOCTYPE              "The SOAP response holds a document type ..."
//   not well-formed        "The SOAP response is not well-formed XML:
//                           <parser's first error> (line N: "<line start>")"
//   no/foreign Envelope, empty Envelope, second Body or Header
//                          "Invalid SOAP response: ..."
//   mustUnderstand 1/true  "The SOAP response header entry X must be
//                           understood but was not handled"
//   no Body, or a Body without an element child
//                          "The SOAP response held no response element: ..."
//   a Fault                exactly its faultstring (empty when none)
//   no result element      "The SOAP response has no result element: ...
//                           <XML of the response element, cut at 2000 bytes>"
//   href to a missing id   "The SOAP response refers to the value #id ..."
// The value is the result element's text when it holds only text, the XML
// of its content as it stands in the answer otherwise; a result whose href
// names another element by its id is that element's value.
std::u16string ReadAnswerEnvelope(std::string_view body);

// As ReadAnswerEnvelope, with the value narrowed to bytes without the
// 16-bit copy: the low byte of each UTF-16 unit, as Narrow gives it. The
// service's answer carries code-page codes as characters below U+0100,
// whose callers want those bytes.
std::string ReadAnswerEnvelopeBytes(std::string_view body);

// What the server takes from a request envelope.
struct SoapRequest {
  std::string operation;            // local name of the Body's first element
  std::string operation_namespace;  // its namespace URI ("" when none)
  std::u16string s_in;              // text of its s_in child
};

// Reads a request envelope: the first element child of the (one) Body is
// the operation, its child with local name s_in the parameter, read by the
// same value rules as an answer's result (href followed, text as parsed).
// Throws ServiceError whose message is the faultstring for a
// SOAP-ENV:Client fault (too large, DOCTYPE, malformed XML, not a SOAP 1.1
// envelope, no Body or a second one, no operation element, missing s_in);
// the messages say "SOAP request" where the answer's say "SOAP response".
// Safe to call from several threads at once.
SoapRequest ReadRequestEnvelope(std::string_view body);

}  // namespace qvb

#endif  // QVB_PROTOCOL_SOAP_ENVELOPE_READER_H_
