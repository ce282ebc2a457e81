// The conversion service inside the calling process: a ConversionServer on
// 127.0.0.1 and a free port, whose address the caller hands to the service
// client (used when VONS_SERVICE is unset). So every conversion works offline
// on one machine, over real HTTP exactly as against a remote server.
#ifndef QVB_SERVER_EMBEDDED_SERVICE_H_
#define QVB_SERVER_EMBEDDED_SERVICE_H_

#include <functional>

#include "protocol/service_address.h"
#include "server/conversion_server.h"

namespace qvb {

class EmbeddedService {
 public:
  // Starts the server (after `configure`, when given, has set it up: an
  // observer, a thread count). Throws what ConversionServer::Start throws.
  explicit EmbeddedService(
      const std::function<void(ConversionServer&)>& configure = nullptr,
      int threads = 0);
  // Stops the server, waiting for requests in progress.
  ~EmbeddedService();
  EmbeddedService(const EmbeddedService&) = delete;
  EmbeddedService& operator=(const EmbeddedService&) = delete;

  // 127.0.0.1 and the port the server listens on.
  const ServiceAddress& Address() const { return address_; }

 private:
  ConversionServer server_;
  ServiceAddress address_;
};

}  // namespace qvb

#endif  // QVB_SERVER_EMBEDDED_SERVICE_H_
