// The SOAP messages of the conversion service as bytes: the request the
// client sends, and the answer and the Fault the server sends.
#ifndef QVB_PROTOCOL_SOAP_ENVELOPE_WRITER_H_
#define QVB_PROTOCOL_SOAP_ENVELOPE_WRITER_H_

#include <string>
#include <string_view>

namespace qvb {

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

// The same envelope for `s_in_latin1`, one character per byte: the bytes
// of a body as the service takes them, without widening them first.
std::string BuildRequestEnvelopeLatin1(std::string_view s_in_latin1);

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

#endif  // QVB_PROTOCOL_SOAP_ENVELOPE_WRITER_H_
