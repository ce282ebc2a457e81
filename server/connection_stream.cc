/*
 * Adapts an accepted connection to the HTTP library's stream. Reads first drain the bytes the
 * acceptor already took, then the socket. Writes collect in held_ and leave together with later
 * bytes in one gathered send. WaitFor is the only blocking wait; for reads it is bounded by both
 * the idle limit and the body's deadline, and it records in failure_ why it gave up.
 */
#include "server/connection_stream.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "server/poll_timeout.h"

namespace qvb {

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
      // Whichever ends first bounds the poll: with a 2 s idle limit and 500 ms left to the
      // deadline, the poll waits 500 ms, and a timeout then counts as kDeadline rather than kIdle.
      if (left < wait) {
        wait = left;
        deadline_first = true;
      }
    }
    pollfd p{connection_.fd, events, 0};
    int ready = ::poll(&p, 1, PollTimeout(wait));
    if (ready > 0) return true;
    // An interrupted poll starts over, so the time left to the deadline is measured again.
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
  if (offset_ < connection_.received.size()) return true;
  // A peer waiting for what is held (an interim answer such as
  // 100 Continue) would never send what this waits for.
  if (!held_.empty() && !SendWithHeld(nullptr, 0)) {
    failure_ = ReadFailure::kBroken;
    return false;
  }
  return WaitFor(POLLIN, true);
}

bool ConnectionStream::is_writable() const { return WaitFor(POLLOUT, false); }

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  std::string& received = connection_.received;
  if (offset_ < received.size()) {
    size_t n = std::min(size, received.size() - offset_);
    std::memcpy(ptr, received.data() + offset_, n);
    offset_ += n;
    if (offset_ == received.size()) {
      // Swapping frees the buffer's memory, not just its contents. With offset_ back at zero, the
      // first test fails from now on and later reads go to the socket.
      std::string().swap(received);
      offset_ = 0;
    }
    return static_cast<ssize_t>(n);
  }
  if (!held_.empty() && !Flush()) {
    failure_ = ReadFailure::kBroken;
    return -1;
  }
  // Bytes that have arrived are taken whatever the time: the deadline
  // bounds only the waiting for more.
  for (;;) {
    // MSG_DONTWAIT keeps this from blocking past the deadline. A result of 0 means the peer closed
    // its side and is passed on as end of input.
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
  // With 60 KiB held, a 4 KiB write is still held (exactly 64 KiB). Any further write then goes
  // out together with the held bytes.
  if (held_.size() + size <= kHoldBytes) {
    held_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  return SendWithHeld(ptr, size) ? static_cast<ssize_t>(size) : -1;
}

bool ConnectionStream::Flush() { return SendWithHeld(nullptr, 0); }

bool ConnectionStream::SendWithHeld(const char* ptr, size_t size) const {
  // The hold is emptied before sending, so its bytes are dropped whether or not the send succeeds.
  // clear makes the moved-from string certainly empty.
  std::string held = std::move(held_);
  held_.clear();
  iovec parts[2] = {{held.data(), held.size()}, {const_cast<char*>(ptr), size}};
  iovec* next = parts;
  int count = size > 0 ? 2 : 1;
  while (count > 0) {
    // Skips an empty part, such as an empty hold; count then falls to 1, or to 0 when all is sent.
    if (next->iov_len == 0) {
      ++next;
      --count;
      continue;
    }
    msghdr message{};
    message.msg_iov = next;
    message.msg_iovlen = static_cast<size_t>(count);
    ssize_t n = ::sendmsg(connection_.fd, &message, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) &&
          WaitFor(POLLOUT, false)) {
        continue;
      }
      return false;
    }
    // With 10 held bytes and 20 new ones, a send of 15 empties the first part and advances 5 bytes
    // into the second. The count > 1 test keeps next on the last part, whose emptiness ends the
    // outer loop.
    for (size_t sent = static_cast<size_t>(n); sent > 0;) {
      size_t step = std::min(sent, next->iov_len);
      next->iov_base = static_cast<char*>(next->iov_base) + step;
      next->iov_len -= step;
      sent -= step;
      if (next->iov_len == 0 && count > 1) {
        ++next;
        --count;
      }
    }
  }
  return true;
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
