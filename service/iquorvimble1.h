// The service interface unit: the conversion service's one operation and
// the client factory.
#ifndef QVB_SERVICE_IQUORVIMBLE1_H_
#define QVB_SERVICE_IQUORVIMBLE1_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/service_binding.h"

namespace qvb {

// The conversion service as the run sees it.
class IQuorvimble {
 public:
  virtual ~IQuorvimble() = default;
  // Turns one widened function body into its widened diagram. One call is
  // one exchange with the service. Blocks until the answer is read.
  // Throws ServiceError on any failure of the call, including a server
  // that cannot be reached (the message names its host and port), and
  // SilentStop when the user cancels a credentials prompt.
  virtual std::u16string CtoVoNS(const std::u16string& s_in) = 0;

  // The same call on a body of 8-bit units and its diagram of 8-bit codes:
  // Narrow(CtoVoNS(Widen(body_bytes))), which a client may do without the
  // 16-bit copies. Throws what CtoVoNS throws.
  virtual std::string ConvertBytes(std::string_view body_bytes);
};

// Makes a new client of the service, bound to its endpoint.
using ServiceClientFactory = std::function<std::shared_ptr<IQuorvimble>()>;

// Releases the client `slot` holds (closing its connection) before making
// the new one with `factory`, then puts the new client into `slot`.
// Whatever `factory` throws leaves `slot` empty.
void NewServiceClient(std::shared_ptr<IQuorvimble>& slot,
                      const ServiceClientFactory& factory);

}  // namespace qvb

#endif  // QVB_SERVICE_IQUORVIMBLE1_H_
