// The XML layer of the conversion service, shared by the client and the
// server: pure functions from values to message bytes and back, on libxml2.
// Parsing never touches the network, loads no DTD, expands no external
// entity and refuses documents over kMaxXmlBytes or with a DOCTYPE.
#ifndef QVB_PROTOCOL_SOAP_XML_H_
#define QVB_PROTOCOL_SOAP_XML_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace qvb {

inline constexpr size_t kMaxXmlBytes = 64u << 20;

// Appends `text` as UTF-8 XML character data, or as an attribute value
// between double quotes when `in_attribute`: < > & (and " in an attribute)
// escaped, CR as &#13; because a parser turns a literal CR into LF. XML 1.0
// cannot carry the C0 controls other than tab, LF and CR, not even as
// character references, so they go as a space (inside a C function body
// they can only ever be white space); U+FFFE, U+FFFF and unpaired
// surrogates go as U+FFFD.
void AppendXmlEscaped(std::u16string_view text, std::string& out,
                      bool in_attribute = false);

// The request envelope of CtoVoNS carrying `s_in`, UTF-8 without a
// byte-order mark: the declaration `<?xml version="1.0"?>`, the Envelope
// declaring SOAP-ENV, xsd, xsi and SOAP-ENC in that order, the Body with
// SOAP-ENV:encodingStyle, NS1:CtoVoNS declaring NS1, and the unprefixed
// s_in with xsi:type="xsd:string" (present, with empty content, when s_in
// is empty). In character data < > & are escaped and CR is written as
// &#13; so that it survives the parser's line-end handling; the C0 controls
// that XML 1.0 cannot carry at all (other than tab, LF, CR) are sent as a
// space, U+FFFE/U+FFFF and unpaired surrogates as U+FFFD.
std::string BuildRequestEnvelope(std::u16string_view s_in);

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
std::u16string ReadAnswerEnvelope(std::string_view body);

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

// The answer of a successful call: NS1:CtoVoNSResponse holding one
// `return` element of type xsd:string, inside the same Envelope and Body
// as the request; character data written as for the request.
std::string BuildResponseEnvelope(std::u16string_view result);

// A SOAP 1.1 Fault, e.g. faultcode "SOAP-ENV:Client", with unprefixed
// faultcode and faultstring children; both arguments are UTF-8 (invalid
// sequences become U+FFFD).
std::string BuildFaultEnvelope(std::string_view faultcode,
                               std::string_view faultstring);

}  // namespace qvb

#endif  // QVB_PROTOCOL_SOAP_XML_H_
