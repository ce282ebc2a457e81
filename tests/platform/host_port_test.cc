/*
 * Tests joining and parsing host:port text. JoinHostPort puts the IPv6 host ::1 in brackets.
 * ParseHostPort returns an empty message on success or a reason on failure. A missing port gives
 * 0, and a port must lie between 1 and 65535. An overflowing digit string such as "99999999999" is
 * reported as out of range, not as a non-number.
 */
#include "platform/host_port.h"

#include <gtest/gtest.h>

namespace qvb {
namespace {

TEST(HostPortTest, JoinsWithBracketsForIpv6) {
  EXPECT_EQ(JoinHostPort("example.org", 80), "example.org:80");
  EXPECT_EQ(JoinHostPort("127.0.0.1", 8080), "127.0.0.1:8080");
  EXPECT_EQ(JoinHostPort("::1", 8080), "[::1]:8080");
}

TEST(HostPortTest, ParsesEveryFormAndNamesWhatIsWrong) {
  struct Case {
    const char* text;
    const char* why;  // "" when well-formed
    const char* host;
    int port;
  } cases[] = {
      {"conv.example", "", "conv.example", 0},
      {"conv.example:81", "", "conv.example", 81},
      {"[::1]", "", "::1", 0},
      {"[::1]:65535", "", "::1", 65535},
      {"[::1", "unclosed [", "", 0},
      {"[::1]x", "text after ]", "", 0},
      {"[::1]:", "empty port", "", 0},
      {"host:", "empty port", "", 0},
      {":80", "empty host", "", 0},
      {"[]:80", "empty host", "", 0},
      {"host:8o", "the port is not a number", "", 0},
      {"host:-1", "the port is not a number", "", 0},
      {"host:0", "the port is not between 1 and 65535", "", 0},
      {"host:65536", "the port is not between 1 and 65535", "", 0},
      {"host:99999999999", "the port is not between 1 and 65535", "", 0},
  };
  for (const Case& c : cases) {
    HostPort parts;
    EXPECT_EQ(ParseHostPort(c.text, &parts), c.why) << c.text;
    // why is a C string, so a first byte of '\0' marks a well-formed input; host and port are
    // checked only then.
    if (*c.why == '\0') {
      EXPECT_EQ(parts.host, c.host) << c.text;
      EXPECT_EQ(parts.port, c.port) << c.text;
    }
  }
}

}  // namespace
}  // namespace qvb
