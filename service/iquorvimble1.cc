#include "service/iquorvimble1.h"

namespace qvb {

void NewServiceClient(std::shared_ptr<IQuorvimble>& slot,
                      const ServiceClientFactory& factory) {
  slot.reset();
  slot = factory();
}

}  // namespace qvb
