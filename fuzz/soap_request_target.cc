/*
 * Runs one fuzz input through ReadRequestEnvelope and then through the endpoint, returning the
 * first broken expectation as text, or "" when all hold. CheckReadRequest sorts the reader's
 * outcome into an accepted request or a refusal message. CheckAccepted holds an accepted request
 * against ParseSoapOutline and a rebuilt request envelope. CheckEndpoint posts the raw input to
 * AnswerServiceCall and matches the answer to that outcome, using FaultString to pull a Fault's
 * faultstring out of an answer.
 */
#include "fuzz/soap_request_target.h"

#include <exception>
#include <optional>

#include "fuzz/soap_message_checks.h"
#include "platform/errors.h"
#include "platform/utf8.h"
#include "protocol/service_binding.h"
#include "protocol/soap_envelope_reader.h"
#include "protocol/soap_envelope_writer.h"
#include "server/soap_endpoint.h"

namespace qvb {
namespace {

std::string CheckAccepted(std::string_view input, const SoapRequest& request) {
  SoapOutline outline;
  if (std::string fault = ParseSoapOutline(input, &outline); !fault.empty()) {
    return "ReadRequestEnvelope accepted a message with " + fault;
  }
  if (outline.bodies != 1) {
    return "ReadRequestEnvelope accepted " + std::to_string(outline.bodies) +
           " Bodies";
  }
  if (!outline.has_operation || outline.operation != request.operation ||
      outline.operation_namespace != request.operation_namespace) {
    return "ReadRequestEnvelope reported another operation than the "
           "Body's first element";
  }
  if (!outline.has_s_in) {
    return "ReadRequestEnvelope accepted an operation without s_in";
  }
  try {
    // The s_in is written into a fresh envelope and read again. It must come back as AsCarried
    // predicts and name the service's own operation, whatever operation the input named.
    const SoapRequest again =
        ReadRequestEnvelope(BuildRequestEnvelope(request.s_in));
    if (again.s_in != AsCarried(request.s_in) ||
        again.operation != kOperationName ||
        again.operation_namespace != kServiceNamespace) {
      return "the s_in read does not survive a request envelope";
    }
  } catch (const std::exception& e) {
    return std::string("the s_in read, in a request envelope, fails: ") +
           e.what();
  }
  return "";
}

// The faultstring of a Fault answer, or nullopt when the answer is no
// Fault.
std::optional<std::string> FaultString(const std::string& answer) {
  try {
    // Only ServiceError is caught here, so an answer that ReadAnswerEnvelope reads without
    // throwing gives nullopt.
    ReadAnswerEnvelope(answer);
  } catch (const ServiceError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

std::string CheckEndpoint(std::string_view input,
                          const std::optional<SoapRequest>& request,
                          const std::string& refusal) {
  HttpAnswer answer;
  try {
    answer =
        AnswerServiceCall(std::string(kXmlContentType),
                          "\"" + std::string(kServiceAction) + "\"", input);
  } catch (const std::exception& e) {
    return std::string("AnswerServiceCall threw: ") + e.what();
  }
  if (answer.content_type != kXmlContentType) {
    return "the endpoint answered in " + answer.content_type;
  }
  if (!request) {
    // The reader's message travels as the faultstring, as it can.
    const std::string expected = Utf16ToUtf8(AsCarried(Utf8ToUtf16(refusal)));
    if (answer.status != 500 || FaultString(answer.body) != expected) {
      return "a refused request is not answered with the reader's message";
    }
    return "";
  }
  if (request->operation != kOperationName ||
      request->operation_namespace != kServiceNamespace) {
    const std::optional<std::string> fault = FaultString(answer.body);
    if (answer.status != 500 || !fault ||
        !fault->starts_with("unknown operation ")) {
      return "a request for another operation is not answered with a Fault";
    }
    return "";
  }
  if (answer.status != 200) {
    return "a good request was answered with status " +
           std::to_string(answer.status) + ": " +
           FaultString(answer.body).value_or("");
  }
  std::u16string diagram;
  try {
    diagram = ReadAnswerEnvelope(answer.body);
  } catch (const std::exception& e) {
    return std::string("the endpoint's answer cannot be read: ") + e.what();
  }
  // npos + 1 wraps to 0, so width is 0 when no unit 191 is present; otherwise it is the length of
  // the first row. For example, a first 191 at index 4 gives width 5: a 15-unit diagram passes,
  // and a 14-unit one fails.
  const size_t width = diagram.find(char16_t{191}) + 1;
  if (diagram.empty() || diagram[0] != 218 || width == 0 ||
      diagram.size() % width != 0) {
    return "the endpoint's answer holds no diagram";
  }
  return "";
}

}  // namespace

std::string CheckReadRequest(std::string_view input) {
  std::optional<SoapRequest> request;
  std::string refusal;
  try {
    request = ReadRequestEnvelope(input);
  } catch (const ServiceError& e) {
    refusal = e.what();
    // A refusal counts only with a message, since that message must reappear as the endpoint's
    // faultstring.
    if (refusal.empty()) return "ReadRequestEnvelope refused without a reason";
  } catch (const std::exception& e) {
    return std::string("ReadRequestEnvelope threw other than ServiceError: ") +
           e.what();
  } catch (...) {
    return "ReadRequestEnvelope threw other than an exception";
  }
  if (request) {
    if (std::string fault = CheckAccepted(input, *request); !fault.empty()) {
      return fault;
    }
  }
  // Refused inputs reach the endpoint too. refusal is read only when request is empty.
  return CheckEndpoint(input, request, refusal);
}

}  // namespace qvb
