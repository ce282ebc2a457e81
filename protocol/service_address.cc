/*
 * Turns a host[:port] setting into a ServiceAddress and formats it back as host:port and as the
 * endpoint URL. ParseHostPort splits the text and checks the port; this parser also refuses a
 * scheme and host characters that would change the URL's meaning.
 */
#include "protocol/service_address.h"

#include "platform/errors.h"
#include "platform/host_port.h"
#include "protocol/service_binding.h"

namespace qvb {

std::string ServiceAddress::HostPort() const {
  return JoinHostPort(host, port);
}

std::string ServiceAddress::EndpointUrl() const {
  return "http://" + HostPort() + kServicePath;
}

ServiceAddress ParseServiceAddress(std::string_view text) {
  auto bad = [&](std::string_view why) {
    return UsageError("Invalid conversion server address \"" +
                      std::string(text) +
                      "\" (expected host[:port]): " + std::string(why));
  };
  if (text.find("://") != std::string_view::npos) {
    throw bad("give the host without a scheme or path");
  }
  HostPort parts;
  if (std::string why = ParseHostPort(text, &parts); !why.empty()) {
    throw bad(why);
  }
  // Space, control bytes (all below 0x21) and the URL delimiters / @ ? # would split or redirect
  // the URL that EndpointUrl builds from the host.
  for (char c : parts.host) {
    if (c == '/' || c == ' ' || c == '@' || c == '?' || c == '#' ||
        static_cast<unsigned char>(c) < 0x21) {
      throw bad("the host holds a character a host name cannot");
    }
  }
  ServiceAddress address;
  address.host = std::move(parts.host);
  // A port of 0 from ParseHostPort is taken as none given, which leaves the default 80.
  if (parts.port != 0) address.port = parts.port;
  return address;
}

}  // namespace qvb
