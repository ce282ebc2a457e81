/*
 * Checks what ReadAnswerEnvelope accepts. It runs the UTF conversion checks first, then reads the
 * input. A refusal by ServiceError passes; any other exception is a fault. An accepted message
 * must have exactly one Body and at most one Header according to an independent outline parse. It
 * must also hold a response element rather than a Fault, and its value must survive a round trip
 * through BuildResponseEnvelope.
 */
#include "fuzz/soap_answer_target.h"

#include <exception>

#include "fuzz/soap_message_checks.h"
#include "platform/errors.h"
#include "protocol/soap_envelope_reader.h"
#include "protocol/soap_envelope_writer.h"

namespace qvb {

std::string CheckReadAnswer(std::string_view input) {
  if (std::string fault = CheckUtfConversions(input); !fault.empty()) {
    return fault;
  }
  std::u16string value;
  try {
    value = ReadAnswerEnvelope(input);
  } catch (const ServiceError&) {
    return "";  // refusing is always allowed; accepting is what is checked
  } catch (const std::exception& e) {
    return std::string("ReadAnswerEnvelope threw other than ServiceError: ") +
           e.what();
  } catch (...) {
    return "ReadAnswerEnvelope threw other than an exception";
  }

  SoapOutline outline;
  if (std::string fault = ParseSoapOutline(input, &outline); !fault.empty()) {
    return "ReadAnswerEnvelope accepted a message with " + fault;
  }
  // For example, a message with two Headers, or with no Body at all, fails here.
  if (outline.bodies != 1 || outline.headers > 1) {
    return "ReadAnswerEnvelope accepted " + std::to_string(outline.bodies) +
           " Bodies and " + std::to_string(outline.headers) + " Headers";
  }
  if (!outline.has_operation || outline.operation == "Fault") {
    return "ReadAnswerEnvelope accepted a Body without a response element";
  }

  try {
    // The reread value is compared with AsCarried(value), not with value itself.
    if (ReadAnswerEnvelope(BuildResponseEnvelope(value)) != AsCarried(value)) {
      return "the value read does not survive a response envelope";
    }
  } catch (const std::exception& e) {
    return std::string("the value read, in a response envelope, fails: ") +
           e.what();
  }
  return "";
}

}  // namespace qvb
