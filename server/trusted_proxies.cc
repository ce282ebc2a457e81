/*
 * Parses trusted networks into 16-byte prefixes, holding IPv4 in its IPv6-mapped form so that one
 * prefix comparison serves both families. ClientAddress walks X-Forwarded-For from the right, one
 * hop at a time, for as long as each hop is trusted.
 */
#include "server/trusted_proxies.h"

#include <arpa/inet.h>

#include <cstdlib>

#include "platform/errors.h"
#include "server/plain_http.h"

namespace qvb {
namespace {

using Bytes = std::array<uint8_t, 16>;

// `text` as 16 bytes, an IPv4 address mapped into IPv6; nullopt when it is
// neither kind of address.
std::optional<Bytes> AddressBytes(std::string_view text, bool* is_v4) {
  // Address text is always shorter than INET6_ADDRSTRLEN, so longer input is refused before it is
  // copied.
  if (text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
  const std::string s(text);
  Bytes out{};
  in_addr v4;
  if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
    // Bytes 10 and 11 set to 0xFF give ::ffff:a.b.c.d; s_addr is in network order, so its bytes
    // copy in address order.
    out[10] = out[11] = 0xFF;
    const auto* b = reinterpret_cast<const uint8_t*>(&v4.s_addr);
    for (int i = 0; i < 4; ++i) out[12 + i] = b[i];
    if (is_v4) *is_v4 = true;
    return out;
  }
  in6_addr v6;
  if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
    for (int i = 0; i < 16; ++i) out[i] = v6.s6_addr[i];
    if (is_v4) *is_v4 = false;
    return out;
  }
  return std::nullopt;
}

bool InNetwork(const Bytes& address, const Bytes& network, int bits) {
  // Whole bytes are compared while 8 or more bits remain, then the last partial byte is masked:
  // with 12 bits, byte 0 is compared fully and byte 1 under 0xF0. Zero bits match any address.
  for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
    const uint8_t mask =
        bits >= 8 ? 0xFF : static_cast<uint8_t>(0xFF << (8 - bits));
    if ((address[i] & mask) != (network[i] & mask)) return false;
  }
  return true;
}

}  // namespace

TrustedProxies::TrustedProxies()
    : TrustedProxies(Parse({"127.0.0.0/8", "::1"})) {}

TrustedProxies TrustedProxies::Parse(const std::vector<std::string>& networks) {
  std::vector<Network> parsed;
  for (const std::string& given : networks) {
    const UsageError malformed("trusted proxy " + given +
                               " is no address or network (ADDRESS or "
                               "ADDRESS/BITS)");
    std::string_view text = given;
    int bits = -1;
    if (size_t slash = text.find('/'); slash != std::string_view::npos) {
      const std::string digits(text.substr(slash + 1));
      char* end = nullptr;
      const long n = std::strtol(digits.c_str(), &end, 10);
      if (digits.empty() || *end != '\0' || n < 0 || n > 128) throw malformed;
      bits = static_cast<int>(n);
      text = text.substr(0, slash);
    }
    bool is_v4 = false;
    std::optional<Bytes> bytes = AddressBytes(text, &is_v4);
    if (!bytes || (is_v4 && bits > 32)) throw malformed;
    if (bits < 0) bits = is_v4 ? 32 : 128;
    parsed.push_back(Network{*bytes, is_v4 ? bits + 96 : bits});
  }
  return TrustedProxies(std::move(parsed));
}

bool TrustedProxies::Trusts(std::string_view address) const {
  std::optional<Bytes> bytes = AddressBytes(address, nullptr);
  if (!bytes) return false;
  for (const Network& n : networks_) {
    if (InNetwork(*bytes, n.bytes, n.bits)) return true;
  }
  return false;
}

std::string TrustedProxies::ClientAddress(
    std::string_view peer,
    const std::optional<std::string>& forwarded_for) const {
  std::string client(peer);
  if (!forwarded_for || !Trusts(peer)) return client;
  std::string_view rest = *forwarded_for;
  while (!rest.empty()) {
    const size_t comma = rest.rfind(',');
    const std::string_view hop = TrimBlanks(
        comma == std::string_view::npos ? rest : rest.substr(comma + 1));
    rest = comma == std::string_view::npos ? std::string_view()
                                           : rest.substr(0, comma);
    // An entry that is no address, an empty one included, stops the walk and keeps the last
    // address accepted.
    if (!AddressBytes(hop, nullptr)) break;
    client = std::string(hop);
    if (!Trusts(hop)) break;
  }
  return client;
}

}  // namespace qvb
