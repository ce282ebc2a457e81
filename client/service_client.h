// The conversion service as its clients see it: its one operation and the
// factory of clients.
#ifndef QVB_CLIENT_SERVICE_CLIENT_H_
#define QVB_CLIENT_SERVICE_CLIENT_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/service_binding.h"

namespace qvb {

// The conversion service as the run sees it.
class ServiceClient {
 public:
  virtual ~ServiceClient() = default;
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
using ServiceClientFactory = std::function<std::shared_ptr<ServiceClient>()>;

}  // namespace qvb

#endif  // QVB_CLIENT_SERVICE_CLIENT_H_
