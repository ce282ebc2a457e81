/*
 * Opens one blocking loopback TCP socket for each RawConnection and drives it with send, poll and
 * recv. Every byte read is kept in received_, so ReadUntil and ReadToEnd return the whole history.
 * closed_ records that the peer ended its input, so later reads and QuietAndOpen return false
 * without touching the socket.
 */
#include "tests/server/raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace qvb::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Returns the connected descriptor, or -1 with the errno of the failed socket or connect call in
// *error; a failed connect closes its socket first.
int ConnectTo(int port, int* error) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    *error = errno;
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

RawConnection::RawConnection(int port) {
  int error = 0;
  fd_ = ConnectTo(port, &error);
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) close(fd_);
}

bool RawConnection::Send(std::string_view bytes) {
  while (fd_ >= 0 && !bytes.empty()) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE,
    // which would end the test process. A partial write loops on the rest.
    ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return fd_ >= 0;
}

bool RawConnection::ReadSome(std::chrono::milliseconds wait) {
  if (fd_ < 0 || closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  int ready = poll(&p, 1, static_cast<int>(wait.count()));
  // A timeout or a failed poll counts as open with nothing new; only recv returning 0 or an error
  // sets closed_.
  if (ready <= 0) return true;
  char buffer[4096];
  ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  received_.append(buffer, static_cast<size_t>(n));
  return true;
}

std::string RawConnection::ReadUntil(std::string_view text,
                                     std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (received_.find(text) == std::string::npos && Clock::now() < end) {
    if (!ReadSome(std::chrono::milliseconds(50))) break;
  }
  return received_;
}

std::string RawConnection::ReadToEnd(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (!ReadSome(std::chrono::milliseconds(50))) break;
  }
  return received_;
}

bool RawConnection::QuietAndOpen() {
  if (fd_ < 0 || closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  // A peer that has closed makes the socket readable, so poll reports an event and this is false.
  return poll(&p, 1, 0) == 0;
}

bool ConnectionRefused(int port) {
  int error = 0;
  int fd = ConnectTo(port, &error);
  if (fd >= 0) close(fd);
  // True only for ECONNREFUSED from connect; a failed socket() call has a different errno and
  // gives false.
  return fd < 0 && error == ECONNREFUSED;
}

}  // namespace qvb::testing
