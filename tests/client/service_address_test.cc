/*
 * Tests how address text is parsed into host and port, the exact message for each malformed value,
 * and how CurrentServiceAddress chooses between the VONS_SERVICE variable and an embedded
 * service's address.
 */
#include "protocol/service_address.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "client/soap_client.h"
#include "platform/errors.h"

namespace qvb {
namespace {

TEST(ParseServiceAddressTest, ReadsHostAndPort) {
  const struct {
    const char* text;
    const char* host_port;
  } cases[] = {
      {"example.org", "example.org:80"},
      {"127.0.0.1:8080", "127.0.0.1:8080"},
      {"[::1]:9000", "[::1]:9000"},
      {"[::1]", "[::1]:80"},
  };
  // A missing port defaults to 80, and an IPv6 host keeps its brackets.
  for (const auto& c : cases) {
    EXPECT_EQ(ParseServiceAddress(c.text).HostPort(), c.host_port);
  }
  EXPECT_EQ(ParseServiceAddress("h:81").EndpointUrl(),
            "http://h:81/Qvb11Mi/pwsQvb10VelMi.dll/soap/IQuorvimble");
}

TEST(ParseServiceAddressTest, NamesTheMalformedValue) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"", "empty host"},
      {":80", "empty host"},
      {"h:", "empty port"},
      {"h:http", "the port is not a number"},
      {"h:0", "the port is not between 1 and 65535"},
      {"h:65536", "the port is not between 1 and 65535"},
      {"h:99999999999", "the port is not between 1 and 65535"},
      {"http://h/x", "give the host without a scheme or path"},
      {"h/x", "the host holds a character a host name cannot"},
      {"[::1", "unclosed ["},
  };
  for (const auto& c : cases) {
    try {
      ParseServiceAddress(c.text);
      // Reached only when parsing did not throw.
      ADD_FAILURE() << c.text;
    } catch (const UsageError& e) {
      // The message quotes the text exactly as given, then adds the reason.
      EXPECT_EQ(e.what(), std::string("Invalid conversion server address \"") +
                              c.text + "\" (expected host[:port]): " + c.why);
    }
  }
}

TEST(CurrentServiceAddressTest, PrefersTheVariableOverTheEmbeddedService) {
  const ServiceAddress embedded{"127.0.0.1", 40123};
  unsetenv("VONS_SERVICE");
  // With neither a variable nor an embedded address there is nowhere to send calls.
  EXPECT_THROW(CurrentServiceAddress(std::nullopt), ServiceError);
  EXPECT_EQ(CurrentServiceAddress(embedded).HostPort(), "127.0.0.1:40123");
  setenv("VONS_SERVICE", "conv.example:81", 1);
  EXPECT_EQ(CurrentServiceAddress(embedded).HostPort(), "conv.example:81");
  EXPECT_EQ(CurrentServiceAddress(std::nullopt).HostPort(), "conv.example:81");
  // An empty variable counts as unset and falls back to the embedded address.
  setenv("VONS_SERVICE", "", 1);
  EXPECT_EQ(CurrentServiceAddress(embedded).HostPort(), "127.0.0.1:40123");
  setenv("VONS_SERVICE", "bad:port", 1);
  // A malformed variable is a usage error rather than a fallback.
  EXPECT_THROW(CurrentServiceAddress(embedded), UsageError);
  // Unsetting here keeps the variable from leaking into other tests in the same process.
  unsetenv("VONS_SERVICE");
}

}  // namespace
}  // namespace qvb
