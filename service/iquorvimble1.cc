/*
 * Gives the byte form of the conversion call as a widen, call, narrow round trip, and replaces
 * clients in their slot.
 */
#include "service/iquorvimble1.h"

#include "protocol/byte_units.h"

namespace qvb {

std::string IQuorvimble::ConvertBytes(std::string_view body_bytes) {
  return Narrow(CtoVoNS(Widen(body_bytes)));
}

void NewServiceClient(std::shared_ptr<IQuorvimble>& slot,
                      const ServiceClientFactory& factory) {
  slot.reset();
  slot = factory();
}

}  // namespace qvb
