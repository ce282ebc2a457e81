/*
 * Default byte conversion, which goes through the 16-bit CtoVoNS call.
 */
#include "client/service_client.h"

#include "protocol/byte_units.h"

namespace qvb {

std::string ServiceClient::ConvertBytes(std::string_view body_bytes) {
  return Narrow(CtoVoNS(Widen(body_bytes)));
}

}  // namespace qvb
