#include "server/connection_stream.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace qvb {
namespace {

int Milliseconds(std::chrono::nanoseconds wait) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 24 * 3600 * 1000));
}

}  // namespace

ConnectionStream::ConnectionStream(AcceptedConnection connection, Timing timing)
    : connection_(std::move(connection)), timing_(timing) {}

bool ConnectionStream::WaitFor(short events, bool reading) const {
  for (;;) {
    std::chrono::nanoseconds wait = reading ? timing_.idle : timing_.write;
    bool deadline_first = false;
    if (reading) {
      auto left = timing_.deadline - Clock::now();
      if (left <= left.zero()) {
        failure_ = ReadFailure::kDeadline;
        return false;
      }
      if (left < wait) {
        wait = left;
        deadline_first = true;
      }
    }
    pollfd p{connection_.fd, events, 0};
    int ready = ::poll(&p, 1, Milliseconds(wait));
    if (ready > 0) return true;
    if (ready < 0 && errno == EINTR) continue;
    if (reading) {
      failure_ = ready < 0        ? ReadFailure::kBroken
                 : deadline_first ? ReadFailure::kDeadline
                                  : ReadFailure::kIdle;
    }
    return false;
  }
}

bool ConnectionStream::is_readable() const {
  return offset_ < connection_.received.size() || WaitFor(POLLIN, true);
}

bool ConnectionStream::is_writable() const { return WaitFor(POLLOUT, false); }

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  std::string& received = connection_.received;
  if (offset_ < received.size()) {
    size_t n = std::min(size, received.size() - offset_);
    std::memcpy(ptr, received.data() + offset_, n);
    offset_ += n;
    if (offset_ == received.size()) {
      std::string().swap(received);
      offset_ = 0;
    }
    return static_cast<ssize_t>(n);
  }
  // Bytes that have arrived are taken whatever the time: the deadline
  // bounds only the waiting for more.
  for (;;) {
    ssize_t n = ::recv(connection_.fd, ptr, size, MSG_DONTWAIT);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      failure_ = ReadFailure::kBroken;
      return -1;
    }
    if (!WaitFor(POLLIN, true)) return -1;
  }
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = ::send(connection_.fd, ptr + sent, size - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        WaitFor(POLLOUT, false)) {
      continue;
    }
    return -1;
  }
  return static_cast<ssize_t>(size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip,
                                              int& port) const {
  ip = connection_.remote_ip;
  port = connection_.remote_port;
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  ip = connection_.local_ip;
  port = connection_.local_port;
}

}  // namespace qvb
