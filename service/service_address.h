// Where the conversion server is: VONS_SERVICE=host[:port] when set, else
// the embedded service's address once one has been started.
#ifndef QVB_SERVICE_SERVICE_ADDRESS_H_
#define QVB_SERVICE_SERVICE_ADDRESS_H_

#include <optional>
#include <string>
#include <string_view>

namespace qvb {

struct ServiceAddress {
  std::string host;
  int port = 80;
  // "host:port", as used in messages and in URLs.
  std::string HostPort() const;
  // "http://host:port" followed by the fixed request path.
  std::string EndpointUrl() const;
};

// Parses "host[:port]" (port 80 when none). Throws UsageError naming the
// value when it is malformed (empty host, bad or out-of-range port).
ServiceAddress ParseServiceAddress(std::string_view text);

// The embedded service publishes its address here when it starts and
// clears it when it stops.
void SetEmbeddedServiceAddress(std::optional<ServiceAddress> address);

// VONS_SERVICE when set and not empty, else the embedded service's address.
// Throws UsageError when VONS_SERVICE is malformed, ServiceError when it is
// unset and no embedded service runs.
ServiceAddress CurrentServiceAddress();

}  // namespace qvb

#endif  // QVB_SERVICE_SERVICE_ADDRESS_H_
