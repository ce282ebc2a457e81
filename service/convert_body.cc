/*
 * Converts one body by putting a fresh client into the call state's slot and passing the body's
 * bytes through ConvertBytes.
 */
#include "service/convert_body.h"

namespace qvb {

void ConvertBody(std::string_view body_text,
                 const ServiceClientFactory& factory, ServiceCallState* call,
                 std::string* diagram_text) {
  NewServiceClient(call->current_client, factory);
  *diagram_text = call->current_client->ConvertBytes(body_text);
}

}  // namespace qvb
