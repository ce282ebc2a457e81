#include "server/connection_listener.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/errors.h"
#include "platform/host_port.h"

namespace qvb {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

// The kernel's queue of connections completed but not yet accepted. Deep,
// so that a burst of new connections is not met with dropped SYNs (a
// second's stall each for their clients).
constexpr int kListenBacklog = 4096;
// How long accepting pauses after the system ran out of descriptors or
// memory; the connections wait in the backlog meanwhile.
constexpr auto kOutOfResourcesPause = std::chrono::milliseconds(100);

// A listening socket on `host`:`port`, its protocol in `ipv6`.
int ListenOn(const std::string& host, int port, const std::string& where,
             bool* ipv6) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  int resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (resolved != 0) {
    throw ServiceError("cannot listen on " + where + ": " +
                       ::gai_strerror(resolved));
  }
  int listen_fd = -1;
  int error = 0;
  for (addrinfo* a = found; a != nullptr && listen_fd < 0; a = a->ai_next) {
    int fd =
        ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    // Plain SO_REUSEADDR: SO_REUSEPORT would let a second server bind the
    // same port and silently take half the requests.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 ||
        ::listen(fd, kListenBacklog) != 0) {
      error = errno;
      ::close(fd);
      continue;
    }
    listen_fd = fd;
    *ipv6 = a->ai_family == AF_INET6;
  }
  ::freeaddrinfo(found);
  if (listen_fd < 0) {
    throw ServiceError(
        "cannot listen on " + where + ": " +
        (error != 0 ? std::strerror(error) : "the address cannot be used"));
  }
  return listen_fd;
}

bool OutOfResources(const error_code& error) {
  return error == asio::error::no_descriptors ||
         error == asio::error::no_buffer_space ||
         error == asio::error::no_memory || error.value() == ENFILE;
}

}  // namespace

ConnectionListener::ConnectionListener(asio::io_context& io,
                                       const std::string& host, int port)
    : io_(io), acceptor_(io), pause_(io), where_(JoinHostPort(host, port)) {
  bool ipv6 = false;
  const int fd = ListenOn(host, port, where_, &ipv6);
  acceptor_.assign(ipv6 ? tcp::v6() : tcp::v4(), fd);
  port_ = acceptor_.local_endpoint().port();
}

void ConnectionListener::Start(int capacity, AcceptHandler accepted) {
  capacity_ = capacity;
  accepted_ = std::move(accepted);
  AcceptNext();
}

void ConnectionListener::AcceptNext() {
  if (closed_ || accepting_ || open_ >= capacity_) return;
  accepting_ = true;
  acceptor_.async_accept([this](const error_code& error, tcp::socket socket) {
    OnAccepted(error, std::move(socket));
  });
}

void ConnectionListener::OnAccepted(const error_code& error,
                                    tcp::socket socket) {
  accepting_ = false;
  if (closed_) {
    // Close took what the system had; this one came in between.
    if (!error) {
      ++open_;
      accepted_(std::move(socket));
    }
    return;
  }
  if (OutOfResources(error)) {
    accepting_ = true;
    pause_.expires_after(kOutOfResourcesPause);
    pause_.async_wait([this](const error_code&) {
      accepting_ = false;
      AcceptNext();
    });
    return;
  }
  if (!error) {
    ++open_;
    accepted_(std::move(socket));
  }
  AcceptNext();
}

void ConnectionListener::Released() {
  --open_;
  AcceptNext();
}

void ConnectionListener::Close() {
  if (closed_) return;
  closed_ = true;
  error_code ignored;
  acceptor_.non_blocking(true, ignored);
  for (;;) {
    tcp::socket socket(io_);
    error_code error;
    acceptor_.accept(socket, error);
    if (error == asio::error::interrupted ||
        error == asio::error::connection_aborted) {
      continue;
    }
    if (error) break;
    ++open_;
    accepted_(std::move(socket));
  }
  pause_.cancel();
  acceptor_.close(ignored);
}

}  // namespace qvb
