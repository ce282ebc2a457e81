/*
 * Checks how TrustedProxies picks the client's address from the socket peer and the forwarded-for
 * list. Parse must refuse any entry that is neither an address nor an ADDRESS/BITS network,
 * throwing a UsageError that names the entry. A default-constructed TrustedProxies trusts the IPv4
 * and IPv6 loopback peers, as the cases show, while Parse({}) trusts nothing, not even 127.0.0.1.
 */
#include "server/trusted_proxies.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace qvb {
namespace {

TEST(TrustedProxiesTest, TheClientIsTheNearestAddressNotATrustedProxy) {
  const TrustedProxies loopback;
  const TrustedProxies lan = TrustedProxies::Parse({"10.0.0.0/8", "fd00::/8"});
  const struct {
    const char* name;
    const TrustedProxies& trusted;
    const char* peer;
    std::optional<std::string> forwarded_for;
    const char* client;
  } cases[] = {
      {"no header", loopback, "127.0.0.1", std::nullopt, "127.0.0.1"},
      {"nginx on this machine", loopback, "127.0.0.1", "192.0.2.7",
       "192.0.2.7"},
      {"over IPv6 loopback", loopback, "::1", "2001:db8::5", "2001:db8::5"},
      {"a client naming someone else", loopback, "192.0.2.7", "198.51.100.1",
       "192.0.2.7"},
      {"what the client sent is left of the proxy's entry", loopback,
       "127.0.0.1", "198.51.100.1, 192.0.2.7", "192.0.2.7"},
      {"a chain of trusted proxies", lan, "10.0.0.2",
       "192.0.2.7, 10.1.1.1 ,10.0.0.9", "192.0.2.7"},
      {"only proxies", lan, "10.0.0.2", "10.0.0.3", "10.0.0.3"},
      {"no address where one was due", loopback, "127.0.0.1",
       "192.0.2.7, evil\nline", "127.0.0.1"},
      {"an empty header", loopback, "127.0.0.1", "", "127.0.0.1"},
      {"IPv6 networks", lan, "fd12::1", "2001:db8::5", "2001:db8::5"},
      {"an IPv4 network holds no IPv6 peer", lan, "::ffff:10.0.0.2",
       "192.0.2.7", "192.0.2.7"},
      {"nothing trusted", TrustedProxies::Parse({}), "127.0.0.1", "192.0.2.7",
       "127.0.0.1"},
  };
  // SCOPED_TRACE puts the case's name on any failure inside the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.trusted.ClientAddress(c.peer, c.forwarded_for), c.client);
  }
}

// Bad entries are a prefix past 32 or 128 bits, a host name, an empty or trailing-junk prefix, and
// an empty string.
TEST(TrustedProxiesTest, RefusesWhatIsNoAddressOrNetwork) {
  for (const char* bad : {"10.0.0.0/33", "proxy.local", "10.0.0.0/", "::1/129",
                          "10.0.0.0/8x", ""}) {
    try {
      TrustedProxies::Parse({bad});
      ADD_FAILURE() << bad;
    } catch (const UsageError& e) {
      EXPECT_EQ(e.what(), "trusted proxy " + std::string(bad) +
                              " is no address or network (ADDRESS or "
                              "ADDRESS/BITS)");
    }
  }
}

}  // namespace
}  // namespace qvb
