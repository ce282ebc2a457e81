// The XML layer of the conversion service, shared by the client and the
// server: pure functions from values to message bytes and back, on libxml2.
// Parsing never touches the network, loads no DTD, expands no external
// entity and refuses documents over kMaxXmlBytes or with a DOCTYPE.
#ifndef QVB_SERVICE_SOAP_XML_H_
#define QVB_SERVICE_SOAP_XML_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace qvb {

inline constexpr size_t kMaxXmlBytes = 64u << 20;

// UTF-16 code units to UTF-8 and back. An unpaired surrogate becomes
// U+FFFD; invalid UTF-8 becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);
std::u16string Utf8ToUtf16(std::string_view bytes);

// The request envelope of CtoVoNS carrying `s_in`, UTF-8 without a
// byte-order mark.
std::string BuildRequestEnvelope(std::u16string_view s_in);

// Reads the body of an answer (already past the HTTP status and content-type
// checks) and returns the result value. Throws ServiceError with the
// message that fits the failure (malformed XML, foreign envelope, Fault with
// its faultstring, mustUnderstand header, no result element, ...).
std::u16string ReadAnswerEnvelope(std::string_view body);

// What the server takes from a request envelope.
struct SoapRequest {
  std::string operation;            // local name of the Body's first element
  std::string operation_namespace;  // its namespace URI ("" when none)
  std::u16string s_in;              // text of its s_in child
};

// Reads a request envelope. Throws ServiceError whose message is the
// faultstring for a SOAP-ENV:Client fault (malformed XML, not a SOAP 1.1
// envelope, no Body, no operation element, missing s_in, ...).
SoapRequest ReadRequestEnvelope(std::string_view body);

// The answer of a successful call: NS1:CtoVoNSResponse holding one
// `return` element of type xsd:string.
std::string BuildResponseEnvelope(std::u16string_view result);

// A SOAP 1.1 Fault, e.g. faultcode "SOAP-ENV:Client".
std::string BuildFaultEnvelope(std::string_view faultcode,
                               std::string_view faultstring);

}  // namespace qvb

#endif  // QVB_SERVICE_SOAP_XML_H_
