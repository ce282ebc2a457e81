#include "client/convert_body.h"

namespace qvb {
namespace {

// Releases the client `slot` holds (closing its connection) before making
// the new one with `factory`, then puts the new client into `slot`.
// Whatever `factory` throws leaves `slot` empty.
void NewServiceClient(std::shared_ptr<ServiceClient>& slot,
                      const ServiceClientFactory& factory) {
  slot.reset();
  slot = factory();
}

}  // namespace

void ConvertBody(std::string_view body_text,
                 const ServiceClientFactory& factory, ServiceCallState* call,
                 std::string* diagram_text) {
  NewServiceClient(call->current_client, factory);
  *diagram_text = call->current_client->ConvertBytes(body_text);
}

}  // namespace qvb
