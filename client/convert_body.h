// One function body through the conversion service: its 8-bit units to a
// new client of the service, and the 8-bit codes of the diagram back.
#ifndef QVB_CLIENT_CONVERT_BODY_H_
#define QVB_CLIENT_CONVERT_BODY_H_

#include <memory>
#include <string>
#include <string_view>

#include "client/service_client.h"

namespace qvb {

// The values one run keeps for its service calls. Releasing them (Reset)
// closes the last client's connection.
struct ServiceCallState {
  std::shared_ptr<ServiceClient> current_client;

  void Reset() { current_client.reset(); }
};

// Replaces the client in `call` by a new one from `factory` and converts
// `body_text` with it (ConvertBytes) into `*diagram_text`.
// Any failure of the call propagates and leaves `*diagram_text` unchanged.
void ConvertBody(std::string_view body_text,
                 const ServiceClientFactory& factory, ServiceCallState* call,
                 std::string* diagram_text);

}  // namespace qvb

#endif  // QVB_CLIENT_CONVERT_BODY_H_
