/*
 * Writes and reads the host:port form: joining brackets any host holding a colon, and parsing
 * strips the brackets and checks the port digit by digit.
 */
#include "platform/host_port.h"

namespace qvb {

std::string JoinHostPort(std::string_view host, int port) {
  std::string out;
  // Any colon marks an IPv6 literal, so "::1" and 80 give "[::1]:80".
  if (host.find(':') != std::string_view::npos) {
    out = "[" + std::string(host) + "]";
  } else {
    out = std::string(host);
  }
  return out + ":" + std::to_string(port);
}

std::string ParseHostPort(std::string_view text, HostPort* out) {
  std::string_view host = text;
  std::string_view port;
  bool has_port = false;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return "unclosed [";
    // The host is what lies between the brackets; "[]" leaves it empty, which fails below.
    host = text.substr(1, close - 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return "text after ]";
      port = rest.substr(1);
      has_port = true;
    }
  } else if (const size_t colon = text.find(':');
             colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    has_port = true;
  }
  if (has_port && port.empty()) return "empty port";
  if (host.empty()) return "empty host";
  int value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return "the port is not a number";
    value = value * 10 + (c - '0');
    // Stopping once the value passes 65535 keeps it from overflowing int on a long digit string;
    // the range check below then rejects it.
    if (value > 65535) break;
  }
  if (has_port && (value < 1 || value > 65535)) {
    return "the port is not between 1 and 65535";
  }
  out->host = std::string(host);
  out->port = value;
  return "";
}

}  // namespace qvb
