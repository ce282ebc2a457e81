// One function body through the conversion service: widen the 8-bit body to
// 16-bit units, call the service with a new client, narrow the answer.
#ifndef QVB_CLIENT_CONVERT_BODY_H_
#define QVB_CLIENT_CONVERT_BODY_H_

#include <memory>
#include <string>
#include <string_view>

#include "client/service_client.h"
#include "protocol/byte_units.h"

namespace qvb {

// The values one run keeps for its service calls. Releasing them (Reset)
// closes the last client's connection.
struct ServiceCallState {
  std::shared_ptr<ServiceClient> current_client;
  std::u16string wide_body_text;
  std::u16string wide_diagram_text;

  void Reset() {
    current_client.reset();
    wide_body_text.clear();
    wide_diagram_text.clear();
  }
};

// Widens `body_text`, replaces the client in `call` by a new one from
// `factory`, calls CtoVoNS and narrows the answer into `*diagram_text`.
// Any failure of the call propagates and leaves `*diagram_text` unchanged.
void ConvertBody(std::string_view body_text,
                 const ServiceClientFactory& factory, ServiceCallState* call,
                 std::string* diagram_text);

}  // namespace qvb

#endif  // QVB_CLIENT_CONVERT_BODY_H_
