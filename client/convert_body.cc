#include "client/convert_body.h"

namespace qvb {

void ConvertBody(std::string_view body_text,
                 const ServiceClientFactory& factory, ServiceCallState* call,
                 std::string* diagram_text) {
  call->wide_body_text = Widen(body_text);
  NewServiceClient(call->current_client, factory);
  call->wide_diagram_text = call->current_client->CtoVoNS(call->wide_body_text);
  *diagram_text = Narrow(call->wide_diagram_text);
}

}  // namespace qvb
