/*
 * Parses host[:port] text and chooses the conversion server to call: VONS_SERVICE when set, else
 * the address the embedded service published. The published address is a function-local static
 * guarded by a mutex, so it may be set and read from different threads.
 */
#include "service/service_address.h"

#include <cstdlib>
#include <mutex>

#include "platform/errors.h"
#include "service/iquorvimble1.h"

namespace qvb {
namespace {

std::mutex& EmbeddedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<ServiceAddress>& EmbeddedAddress() {
  static std::optional<ServiceAddress> address;
  return address;
}

UsageError BadAddress(std::string_view text, std::string_view why) {
  return UsageError("Invalid conversion server address \"" + std::string(text) +
                    "\" (expected host[:port]): " + std::string(why));
}

}  // namespace

std::string ServiceAddress::HostPort() const {
  // An IPv6 literal needs its brackets back wherever a port follows it.
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  // For example, host "::1" with port 8080 gives "[::1]:8080".
  return h + ":" + std::to_string(port);
}

std::string ServiceAddress::EndpointUrl() const {
  return "http://" + HostPort() + kServicePath;
}

ServiceAddress ParseServiceAddress(std::string_view text) {
  ServiceAddress address;
  std::string_view host = text;
  std::string_view port;
  if (text.find("://") != std::string_view::npos) {
    throw BadAddress(text, "give the host without a scheme or path");
  }
  // A leading bracket marks an IPv6 literal, so "[::1]:8080" gives host ::1 and port 8080; without
  // brackets the first colon splits, so a bare "::1" yields an empty host and is refused.
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos) {
      throw BadAddress(text, "unclosed [");
    }
    host = text.substr(1, close - 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') throw BadAddress(text, "text after ]");
      port = rest.substr(1);
      if (port.empty()) throw BadAddress(text, "empty port");
    }
  } else {
    size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
      if (port.empty()) throw BadAddress(text, "empty port");
    }
  }
  if (host.empty()) throw BadAddress(text, "empty host");
  // Bytes below 0x21 cover space and control characters; the others are URL delimiters that would
  // end a host.
  for (char c : host) {
    if (c == '/' || c == ' ' || c == '@' || c == '?' || c == '#' ||
        static_cast<unsigned char>(c) < 0x21) {
      throw BadAddress(text, "the host holds a character a host name cannot");
    }
  }
  address.host = std::string(host);
  if (!port.empty()) {
    int value = 0;
    for (char c : port) {
      if (c < '0' || c > '9')
        throw BadAddress(text, "the port is not a number");
      value = value * 10 + (c - '0');
      // Leaving early keeps the int from overflowing: 99999999 stops at 99999 and is then refused
      // as out of range, as port 0 is.
      if (value > 65535) break;
    }
    if (value < 1 || value > 65535) {
      throw BadAddress(text, "the port is not between 1 and 65535");
    }
    address.port = value;
  }
  return address;
}

void SetEmbeddedServiceAddress(std::optional<ServiceAddress> address) {
  std::lock_guard<std::mutex> lock(EmbeddedMutex());
  EmbeddedAddress() = std::move(address);
}

ServiceAddress CurrentServiceAddress() {
  const char* env = std::getenv("VONS_SERVICE");
  // An empty VONS_SERVICE counts as unset; the environment is read outside the lock, which guards
  // only the embedded address.
  if (env && *env) return ParseServiceAddress(env);
  std::lock_guard<std::mutex> lock(EmbeddedMutex());
  if (!EmbeddedAddress()) {
    throw ServiceError(
        "No conversion server: VONS_SERVICE is not set and the embedded "
        "service is not running");
  }
  return *EmbeddedAddress();
}

}  // namespace qvb
