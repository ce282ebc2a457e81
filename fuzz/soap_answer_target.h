// The reader of the conversion service's answers under fuzzing.
#ifndef QVB_FUZZ_SOAP_ANSWER_TARGET_H_
#define QVB_FUZZ_SOAP_ANSWER_TARGET_H_

#include <string>
#include <string_view>

namespace qvb {

// Reads `input` as the body of an answer. Checks, beyond ending at all:
// - the UTF-8 and UTF-16 conversions of the XML layer hold over `input`
//   (CheckUtfConversions);
// - ReadAnswerEnvelope throws nothing but ServiceError;
// - what it accepts is a well-formed SOAP 1.1 Envelope without a document
//   type declaration, with one Body and at most one Header, whose Body
//   holds a response element that is not a Fault (ParseSoapOutline);
// - the value it returns, sent back in a response envelope, is read back
//   as the same value (AsCarried).
std::string CheckReadAnswer(std::string_view input);

}  // namespace qvb

#endif  // QVB_FUZZ_SOAP_ANSWER_TARGET_H_
