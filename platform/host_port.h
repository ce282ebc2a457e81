// The "host:port" form of a network address, as URLs, messages and the
// user write it: an IPv6 literal goes in brackets so its colons are not
// taken for the port's.
#ifndef QVB_PLATFORM_HOST_PORT_H_
#define QVB_PLATFORM_HOST_PORT_H_

#include <string>
#include <string_view>

namespace qvb {

// "example.org:80", "127.0.0.1:80", "[::1]:80".
std::string JoinHostPort(std::string_view host, int port);

struct HostPort {
  std::string host;  // without brackets
  int port = 0;      // 0 when the text named none
};

// Parses "host", "host:port", "[v6]" or "[v6]:port". Returns "" and fills
// `*out` when the text is well-formed, else the reason, one of: "unclosed
// [", "text after ]", "empty port", "empty host", "the port is not a
// number", "the port is not between 1 and 65535". The host itself is not
// checked further.
std::string ParseHostPort(std::string_view text, HostPort* out);

}  // namespace qvb

#endif  // QVB_PLATFORM_HOST_PORT_H_
