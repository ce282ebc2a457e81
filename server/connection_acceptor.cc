#include "server/connection_acceptor.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/errors.h"
#include "platform/host_port.h"
#include "server/duration_text.h"
#include "server/plain_http.h"
#include "server/poll_timeout.h"
#include "server/soap_endpoint.h"

namespace qvb {
namespace {

using Clock = std::chrono::steady_clock;

// The kernel's queue of connections completed but not yet accepted. Deep,
// so that a burst of new connections is not met with dropped SYNs (a
// second's stall each for their clients).
constexpr int kListenBacklog = 1024;
// After a refusal or an answer, the connection is shut for writing and
// whatever the client still sends is read and dropped for this long, so
// that closing with unread bytes does not reset the connection and destroy
// the answer before the client has read it.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr size_t kReadChunk = 16 * 1024;

void AddressText(const sockaddr_storage& addr, std::string* ip, int* port) {
  char text[INET6_ADDRSTRLEN] = "";
  *port = 0;
  if (addr.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    *port = ntohs(in->sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
    ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    *port = ntohs(in6->sin6_port);
  }
  *ip = text;
}

std::string ReasonPhrase(int status) {
  switch (status) {
    case 408:
      return "Request Timeout";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Error";
  }
}

}  // namespace

struct ConnectionAcceptor::Pending {
  AcceptedConnection connection;
  Clock::time_point deadline;
  // Bytes of `received` already searched for the end of the header section.
  size_t scanned = 0;
  // Refused or answered: only waiting for the client to finish sending.
  bool lingering = false;
};

ConnectionAcceptor::~ConnectionAcceptor() {
  if (thread_.joinable()) {
    StopAccepting();
    Join();
  }
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void ConnectionAcceptor::Listen(const std::string& host, int port) {
  where_ = JoinHostPort(host, port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  int resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (resolved != 0) {
    throw ServiceError("cannot listen on " + where_ + ": " +
                       ::gai_strerror(resolved));
  }
  int error = 0;
  for (addrinfo* a = found; a != nullptr && listen_fd_ < 0; a = a->ai_next) {
    int fd =
        ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                 a->ai_protocol);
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
    listen_fd_ = fd;
  }
  ::freeaddrinfo(found);
  if (listen_fd_ < 0) {
    throw ServiceError(
        "cannot listen on " + where_ + ": " +
        (error != 0 ? std::strerror(error) : "the address cannot be used"));
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&bound), &length);
  std::string ip;
  AddressText(bound, &ip, &port_);
  wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0) {
    error = errno;
    ::close(listen_fd_);
    listen_fd_ = -1;
    throw ServiceError("cannot serve on " + where_ + ": " +
                       std::strerror(error));
  }
}

void ConnectionAcceptor::Start(std::chrono::milliseconds header_deadline,
                               ReadyHandler ready, RequestObserver* observer) {
  header_deadline_ = header_deadline;
  ready_ = std::move(ready);
  observer_ = observer;
  listening_ = true;
  running_ = true;
  thread_ = std::thread([this] { Run(); });
}

void ConnectionAcceptor::Wake() {
  uint64_t one = 1;
  (void)!::write(wake_fd_, &one, sizeof one);
}

void ConnectionAcceptor::Close(int fd) {
  ::shutdown(fd, SHUT_WR);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) {
      closing_.push_back(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    Wake();
  } else {
    ::close(fd);
    --open_;
  }
}

void ConnectionAcceptor::StopAccepting() {
  stop_requested_.store(true);
  Wake();
  std::unique_lock<std::mutex> lock(mutex_);
  listening_ended_.wait(lock, [this] { return !listening_; });
}

void ConnectionAcceptor::WaitForHeaders() {
  std::unique_lock<std::mutex> lock(mutex_);
  headers_done_.wait(lock, [this] { return !listening_ && waiting_ == 0; });
}

void ConnectionAcceptor::Join() {
  stop_requested_.store(true);
  finish_requested_.store(true);
  Wake();
  if (thread_.joinable()) thread_.join();
}

void ConnectionAcceptor::AcceptAll(std::vector<Pending>& pending) {
  while (open_.load() < kMaxOpenConnections) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    int fd = ::accept4(listen_fd_, reinterpret_cast<sockaddr*>(&peer), &length,
                       SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        // Out of descriptors or memory: the connections wait in the
        // backlog, and the listener is not polled meanwhile, which would
        // only report them again at once.
        paused_until_ = Clock::now() + std::chrono::milliseconds(100);
      }
      return;
    }
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    ++open_;
    Pending p;
    p.connection.fd = fd;
    p.connection.accepted_at = Clock::now();
    p.deadline = p.connection.accepted_at + header_deadline_;
    AddressText(peer, &p.connection.remote_ip, &p.connection.remote_port);
    sockaddr_storage local{};
    length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
      AddressText(local, &p.connection.local_ip, &p.connection.local_port);
    }
    pending.push_back(std::move(p));
  }
}

void ConnectionAcceptor::Refuse(Pending& p, int status,
                                const std::string& reason) {
  const std::string body = reason + "\n";
  const std::string answer =
      "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) +
      "\r\nContent-Type: " + kTextContentType +
      "\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n" + body;
  // A fresh connection's send buffer takes these few bytes at once; a
  // client that does not read them loses nothing it could use.
  (void)!::send(p.connection.fd, answer.data(), answer.size(),
                MSG_NOSIGNAL | MSG_DONTWAIT);
  ::shutdown(p.connection.fd, SHUT_WR);
  if (observer_ != nullptr) {
    RequestRecord record;
    record.time = std::chrono::system_clock::now();
    record.remote = p.connection.remote_ip;
    record.status = status;
    record.response_bytes = body.size();
    record.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        Clock::now() - p.connection.accepted_at);
    observer_->OnRequest(record);
  }
  p.lingering = true;
  p.deadline = Clock::now() + kLingerTime;
}

bool ConnectionAcceptor::ReadFrom(Pending& p) {
  AcceptedConnection& c = p.connection;
  char buffer[kReadChunk];
  ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return false;
  }
  if (n <= 0) return true;  // gone: reset, or closed before its request
  if (p.lingering) return false;
  c.received.append(buffer, static_cast<size_t>(n));
  // The library ends the header section at the first empty line, a lone
  // CR LF after a line end.
  size_t from = p.scanned >= 2 ? p.scanned - 2 : 0;
  size_t end = c.received.find("\n\r\n", from);
  if (end != std::string::npos && end + 3 <= kMaxHeaderBytes) {
    ready_(std::move(c));
    c.fd = -1;
    return true;
  }
  p.scanned = c.received.size();
  if (end != std::string::npos || c.received.size() > kMaxHeaderBytes) {
    Refuse(p, 431,
           "request header section larger than " +
               std::to_string(kMaxHeaderBytes) + " bytes");
  }
  return false;
}

void ConnectionAcceptor::Run() {
  std::vector<Pending> pending;
  std::vector<Pending> kept;
  std::vector<pollfd> fds;
  for (;;) {
    if (stop_requested_.load() && listen_fd_ >= 0) {
      // What the system has accepted for us already is served, not reset.
      AcceptAll(pending);
      ::close(listen_fd_);
      listen_fd_ = -1;
      std::lock_guard<std::mutex> lock(mutex_);
      listening_ = false;
      listening_ended_.notify_all();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int fd : closing_) {
        Pending p;
        p.connection.fd = fd;
        p.lingering = true;
        p.deadline = Clock::now() + kLingerTime;
        pending.push_back(std::move(p));
      }
      closing_.clear();
      waiting_ = static_cast<int>(
          std::count_if(pending.begin(), pending.end(),
                        [](const Pending& p) { return !p.lingering; }));
      if (waiting_ == 0 && listen_fd_ < 0) headers_done_.notify_all();
      // Decided under the lock, so that no Close can slip in after it.
      if (finish_requested_.load() && listen_fd_ < 0 && pending.empty()) {
        running_ = false;
        return;
      }
    }

    fds.clear();
    fds.push_back({wake_fd_, POLLIN, 0});
    const bool paused = Clock::now() < paused_until_;
    const bool accepting =
        listen_fd_ >= 0 && open_.load() < kMaxOpenConnections && !paused;
    fds.push_back({accepting ? listen_fd_ : -1, POLLIN, 0});
    Clock::time_point next = paused ? paused_until_ : Clock::time_point::max();
    for (const Pending& p : pending) {
      fds.push_back({p.connection.fd, POLLIN, 0});
      next = std::min(next, p.deadline);
    }
    int timeout = next == Clock::time_point::max()
                      ? -1
                      : PollTimeout(next - Clock::now());
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
      continue;
    }
    if (fds[0].revents != 0) {
      uint64_t count;
      (void)!::read(wake_fd_, &count, sizeof count);
    }

    const Clock::time_point now = Clock::now();
    kept.clear();
    for (size_t i = 0; i < pending.size(); ++i) {
      Pending& p = pending[i];
      bool done = fds[i + 2].revents != 0 && ReadFrom(p);
      if (!done && now >= p.deadline) {
        if (p.lingering) {
          done = true;
        } else {
          Refuse(p, 408,
                 "request header section not received within " +
                     DurationText(header_deadline_));
        }
      }
      if (!done) {
        kept.push_back(std::move(p));
      } else if (p.connection.fd >= 0) {
        ::close(p.connection.fd);
        --open_;
      }
    }
    pending.swap(kept);
    if (fds[1].revents != 0) AcceptAll(pending);
  }
}

}  // namespace qvb
