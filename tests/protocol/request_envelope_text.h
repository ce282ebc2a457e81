// The request envelope for one conversion, spelled out byte for byte as
// the wire carries it, apart from the code that builds it, so that a
// change to that code shows as a failing test.
#ifndef QVB_TESTS_PROTOCOL_REQUEST_ENVELOPE_TEXT_H_
#define QVB_TESTS_PROTOCOL_REQUEST_ENVELOPE_TEXT_H_

#include <string>

namespace qvb::testing {

// `s_in_xml`: the parameter's content as escaped XML in UTF-8.
inline std::string RequestEnvelopeText(const std::string& s_in_xml) {
  return "<?xml version=\"1.0\"?>\n"
         "<SOAP-ENV:Envelope"
         " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
         " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
         " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
         "<SOAP-ENV:Body SOAP-ENV:encodingStyle="
         "\"http://schemas.xmlsoap.org/soap/encoding/\">"
         "<NS1:CtoVoNS xmlns:NS1=\"urn:QuorvimbleIntf-IQuorvimble\">"
         "<s_in xsi:type=\"xsd:string\">" +
         s_in_xml + "</s_in></NS1:CtoVoNS></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

}  // namespace qvb::testing

#endif  // QVB_TESTS_PROTOCOL_REQUEST_ENVELOPE_TEXT_H_
