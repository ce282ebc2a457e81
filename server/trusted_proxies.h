// Which peers may name the client they forward for. Behind nginx every
// request comes from the proxy's own address; the proxy names the client
// in X-Forwarded-For, which the server believes only from a proxy it
// trusts, since any client can send the header.
#ifndef QVB_SERVER_TRUSTED_PROXIES_H_
#define QVB_SERVER_TRUSTED_PROXIES_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvb {

class TrustedProxies {
 public:
  // Loopback only (127.0.0.0/8 and ::1): a proxy on the same machine, as
  // the shipped nginx configuration is.
  TrustedProxies();

  // Networks given as "ADDRESS" or "ADDRESS/BITS", IPv4 or IPv6, e.g.
  // "10.0.0.0/8"; none at all trusts no peer. Throws UsageError naming the
  // value that is no address or network.
  static TrustedProxies Parse(const std::vector<std::string>& networks);

  bool Trusts(std::string_view address) const;

  // The client's address: `peer` itself, unless `peer` is trusted and
  // `forwarded_for` (an X-Forwarded-For value: addresses separated by
  // commas, the nearest last) names others; then the nearest address that
  // is not a trusted proxy, read from the right. A value that is not an
  // address ends the reading there (it was not written by a trusted
  // proxy), so what reaches the log is always an address.
  std::string ClientAddress(
      std::string_view peer,
      const std::optional<std::string>& forwarded_for) const;

 private:
  struct Network {
    std::array<uint8_t, 16> bytes{};  // IPv4 as ::ffff:a.b.c.d
    int bits = 0;                     // of the 128
  };
  explicit TrustedProxies(std::vector<Network> networks)
      : networks_(std::move(networks)) {}

  std::vector<Network> networks_;
};

}  // namespace qvb

#endif  // QVB_SERVER_TRUSTED_PROXIES_H_
