// The reader of the conversion service's requests under fuzzing, alone and
// behind the service's SOAP endpoint.
#ifndef QVB_FUZZ_SOAP_REQUEST_TARGET_H_
#define QVB_FUZZ_SOAP_REQUEST_TARGET_H_

#include <string>
#include <string_view>

namespace qvb {

// Reads `input` as the body of a request, then posts it to the endpoint
// (AnswerServiceCall) with the content type and SOAPAction a client sends.
// Checks, beyond ending at all:
// - ReadRequestEnvelope throws nothing but ServiceError, and that with a
//   message;
// - what it accepts is a well-formed SOAP 1.1 Envelope without a document
//   type declaration and with one Body, whose first element is the
//   operation it reports and holds an s_in (ParseSoapOutline);
// - the s_in it returns, sent in a request envelope, is read back as the
//   same value (AsCarried);
// - the endpoint throws nothing and answers in XML: a refused request
//   with a Fault whose faultstring is the reader's message, a request for
//   another operation with a Fault that names it, and any other with 200
//   and a response holding a diagram.
std::string CheckReadRequest(std::string_view input);

}  // namespace qvb

#endif  // QVB_FUZZ_SOAP_REQUEST_TARGET_H_
