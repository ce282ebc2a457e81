// Where a conversion server listens, in the form VONS_SERVICE gives it.
#ifndef QVB_PROTOCOL_SERVICE_ADDRESS_H_
#define QVB_PROTOCOL_SERVICE_ADDRESS_H_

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

}  // namespace qvb

#endif  // QVB_PROTOCOL_SERVICE_ADDRESS_H_
