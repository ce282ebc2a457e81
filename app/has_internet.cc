/*
 * Decides reachability by trying TCP connections. ParseProbeUrl reduces a probe URL to a host and
 * port. CanConnect resolves that host and tries each address in turn until one connects, with a
 * single deadline shared by all attempts. HasInternet runs a list of URLs through an injected
 * connector. Sockets are non-blocking so that poll can enforce the deadline, and each one is
 * closed straight after its attempt.
 */
#include "app/has_internet.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "platform/host_port.h"

namespace qvb {
namespace {

// Waits for a non-blocking connect on `fd` until `deadline`.
bool FinishConnect(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The cast truncates, so less than one millisecond left counts as expired.
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    int n = poll(&p, 1, static_cast<int>(left.count()));
    // A signal that interrupts poll makes it retry with whatever time remains.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    int err = 0;
    socklen_t len = sizeof err;
    // POLLOUT only says the connect has finished; SO_ERROR tells success from refusal.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return false;
    return err == 0;
  }
}

bool ConnectOne(const addrinfo* ai,
                std::chrono::steady_clock::time_point deadline) {
  int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                  ai->ai_protocol);
  if (fd < 0) return false;
  // A connect that succeeds at once needs no wait; of the failures, only EINPROGRESS is worth
  // polling.
  bool ok = connect(fd, ai->ai_addr, ai->ai_addrlen) == 0 ||
            (errno == EINPROGRESS && FinishConnect(fd, deadline));
  close(fd);
  return ok;
}

}  // namespace

std::optional<ProbeTarget> ParseProbeUrl(std::string_view url) {
  constexpr std::string_view kScheme = "http://";
  if (url.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  url.remove_prefix(kScheme.size());
  std::string_view authority = url.substr(0, url.find_first_of("/ "));
  HostPort parts;
  if (!ParseHostPort(authority, &parts).empty()) return std::nullopt;
  ProbeTarget target;
  target.host = std::move(parts.host);
  // A port of 0 leaves the default of 80.
  if (parts.port != 0) target.port = parts.port;
  return target;
}

std::string ProbeUrlFor(const std::string& host, int port) {
  return "http://" + JoinHostPort(host, port) + "/ ";
}

bool CanConnect(std::string_view url, std::chrono::milliseconds limit) {
  std::optional<ProbeTarget> target = ParseProbeUrl(url);
  if (!target) return false;
  auto deadline = std::chrono::steady_clock::now() + limit;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  std::string port = std::to_string(target->port);
  if (getaddrinfo(target->host.c_str(), port.c_str(), &hints, &list) != 0) {
    return false;
  }
  bool ok = false;
  // Stops at the first address that connects; later addresses get only what is left of the
  // deadline.
  for (const addrinfo* ai = list; ai != nullptr && !ok; ai = ai->ai_next) {
    ok = ConnectOne(ai, deadline);
  }
  freeaddrinfo(list);
  return ok;
}

bool HasInternet(const std::vector<std::string>& urls,
                 const ProbeConnector& connect) {
  for (const std::string& url : urls) {
    if (connect(url)) return true;
  }
  return false;
}

}  // namespace qvb
