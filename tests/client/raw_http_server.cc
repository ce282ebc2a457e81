/*
 * Serves HTTP on loopback from one background thread. The thread accepts connections, buffers each
 * connection's bytes until a whole request has arrived, records it and sends back whatever the
 * responder returns. Requests and events sit behind one mutex with a condition variable, so test
 * threads can read them or wait on them while the server thread writes. A pipe wakes the poll
 * loop, which lets the destructor stop the thread before any socket is closed.
 */
#include "tests/client/raw_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace qvb::testing {
namespace {

// `fd` becomes -1 once the connection is closed, which marks it for the sweep. `pending` holds
// bytes received but not yet part of a complete request.
struct Connection {
  int fd;
  int number;
  std::string pending;
};

// The length of the first complete request in `data`, or 0 when more bytes
// are needed. Only declared lengths: the client never sends chunks.
size_t CompleteRequest(const std::string& data) {
  size_t head_end = data.find("\r\n\r\n");
  if (head_end == std::string::npos) return 0;
  size_t body_len = 0;
  std::string head = data.substr(0, head_end);
  // Lowercasing lets the header name match in any case. The leading CRLF in the search skips the
  // request line and matches only at the start of a header line.
  for (auto& c : head) c = static_cast<char>(tolower(c));
  size_t cl = head.find("\r\ncontent-length:");
  if (cl != std::string::npos) {
    // 17 is the length of "\r\ncontent-length:", and strtoul skips the spaces after it. A head
    // ending at 100 with length 20 gives a total of 100 + 4 + 20 = 124.
    body_len = std::strtoul(head.c_str() + cl + 17, nullptr, 10);
  }
  size_t total = head_end + 4 + body_len;
  // A complete request always counts at least the four terminator bytes, so 0 can safely mean "not
  // yet".
  return data.size() >= total ? total : 0;
}

void SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n =
        send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    // Stops on error or a closed peer. MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE.
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

RawReply HttpReply(int status, const std::string& reason,
                   const std::string& content_type, const std::string& body,
                   const std::string& extra_headers) {
  std::string head =
      "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  if (!content_type.empty()) head += "Content-Type: " + content_type + "\r\n";
  head += extra_headers;
  head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  return {head + body, false};
}

RawHttpServer::RawHttpServer(Responder responder)
    : responder_(std::move(responder)) {
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname then reads back.
  addr.sin_port = 0;
  if (listen_fd_ < 0 ||
      bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd_, 16) != 0 || pipe(wake_fds_) != 0) {
    throw std::runtime_error("cannot start the test server");
  }
  socklen_t len = sizeof addr;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Run(); });
}

RawHttpServer::~RawHttpServer() {
  (void)!write(wake_fds_[1], "x", 1);
  thread_.join();
  close(listen_fd_);
  close(wake_fds_[0]);
  close(wake_fds_[1]);
}

std::vector<std::string> RawHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<std::string> RawHttpServer::Events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

bool RawHttpServer::WaitFor(const std::string& event) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate rescans every event after each notification. The call returns false when five
  // seconds pass without a match.
  return changed_.wait_for(lock, std::chrono::seconds(5), [&] {
    for (const auto& e : events_) {
      if (e == event) return true;
    }
    return false;
  });
}

void RawHttpServer::Record(std::string event) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(std::move(event));
  changed_.notify_all();
}

// One thread, one poll: the connections are served in the order they were
// opened, so an end of one connection that arrived before the next
// connection's request is recorded before that request.
void RawHttpServer::Run() {
  std::vector<Connection> conns;
  int opened = 0;
  int request_index = 0;
  for (;;) {
    std::vector<pollfd> fds;
    // The order is fixed: slot 0 is the wake pipe, slot 1 the listener, and connection i sits at
    // slot i + 2.
    fds.push_back({wake_fds_[0], POLLIN, 0});
    fds.push_back({listen_fd_, POLLIN, 0});
    for (const Connection& c : conns) fds.push_back({c.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    // The wake pipe is checked first, so shutdown serves nothing further.
    if (fds[0].revents) break;
    for (size_t i = 0; i < conns.size(); ++i) {
      if (!fds[i + 2].revents) continue;
      Connection& c = conns[i];
      char buf[65536];
      ssize_t n = recv(c.fd, buf, sizeof buf, 0);
      if (n <= 0) {
        Record("close " + std::to_string(c.number));
        close(c.fd);
        c.fd = -1;
        continue;
      }
      c.pending.append(buf, static_cast<size_t>(n));
      // The loop drains several requests that arrived in one read. `request_index` keeps counting
      // across connections.
      while (size_t len = CompleteRequest(c.pending)) {
        std::string raw = c.pending.substr(0, len);
        c.pending.erase(0, len);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          requests_.push_back(raw);
        }
        Record("request " + std::to_string(c.number));
        RawReply reply = responder_(request_index++, raw);
        SendAll(c.fd, reply.bytes);
        if (reply.close_after) {
          Record("close " + std::to_string(c.number));
          close(c.fd);
          c.fd = -1;
          // The descriptor is gone, so any further pending bytes are dropped.
          break;
        }
      }
    }
    // Closed connections are removed only after the loop, so the slot indices match `conns` while
    // it runs.
    std::erase_if(conns, [](const Connection& c) { return c.fd < 0; });
    // Accepting after serving existing connections numbers a new connection after the events
    // already read.
    if (fds[1].revents) {
      int fd = accept(listen_fd_, nullptr, nullptr);
      if (fd >= 0) {
        conns.push_back({fd, ++opened, ""});
        Record("open " + std::to_string(opened));
      }
    }
  }
  for (const Connection& c : conns) close(c.fd);
}

}  // namespace qvb::testing
