#include "client/service_client.h"

namespace qvb {

void NewServiceClient(std::shared_ptr<ServiceClient>& slot,
                      const ServiceClientFactory& factory) {
  slot.reset();
  slot = factory();
}

}  // namespace qvb
