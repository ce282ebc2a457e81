// What the conversion server holds: conversions per second with a new
// connection per request (as the client makes them) from more clients than
// cores, and how long a good client waits for /healthz while 10,000 idle
// connections are held open. The server runs in a child process with its
// default thread count, so that it and the clients each have a limit of
// open files. Usage: capacity_bench [seconds of conversions, default 10]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "client/service_client.h"
#include "client/soap_client.h"
#include "engine/diagram_engine.h"
#include "platform/memory_tuning.h"
#include "protocol/byte_units.h"
#include "server/conversion_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 8;
constexpr int kIdleConnections = 10'000;

int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 &&
      connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// Starts a server in a child process; returns its port, and its pid and
// the pipe whose closing stops it.
int StartChild(pid_t* pid, int* stop_fd) {
  int up[2];
  int down[2];
  if (pipe(up) != 0 || pipe(down) != 0) std::exit(1);
  *pid = fork();
  if (*pid == 0) {
    close(up[0]);
    close(down[1]);
    // As `vons serve` runs it.
    qvb::GiveLargeBuffersBack();
    qvb::ConversionServer server;
    server.Start("127.0.0.1", 0);
    int port = server.Port();
    if (write(up[1], &port, sizeof port) != sizeof port) _exit(1);
    char byte;
    while (read(down[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  close(up[1]);
  close(down[0]);
  *stop_fd = down[1];
  int port = 0;
  if (read(up[0], &port, sizeof port) != sizeof port) std::exit(1);
  close(up[0]);
  return port;
}

void StopChild(pid_t pid, int stop_fd) {
  close(stop_fd);
  int status = 0;
  waitpid(pid, &status, 0);
}

double ConversionsPerSecond(int port, double seconds) {
  const auto factory =
      qvb::SoapClientFactory(qvb::ServiceAddress{"127.0.0.1", port});
  const std::u16string body = qvb::Widen(
      "for (i = 0; i < n; i++) { if (a[i] < 0) continue; s += a[i]; } "
      "switch (x) { case 1: s = 1; break; default: s = 2; } return s; }");
  const std::u16string expected = qvb::DrawDiagram(body);
  std::atomic<long> done{0};
  std::atomic<bool> wrong{false};
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  std::vector<std::thread> clients;
  const auto start = Clock::now();
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&] {
      while (Clock::now() < end) {
        // A new client, and so a new connection, per conversion.
        if (factory()->CtoVoNS(body) != expected) wrong = true;
        ++done;
      }
    });
  }
  for (std::thread& t : clients) t.join();
  if (wrong) std::fprintf(stderr, "wrong answers\n");
  return done.load() /
         std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds until one /healthz sent on a new connection is answered; -1
// when not within `limit`.
double HealthTime(int port, std::chrono::seconds limit) {
  const auto start = Clock::now();
  int fd = Connect(port);
  const char request[] = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
  (void)!send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
  std::string got;
  double took = -1;
  while (Clock::now() - start < limit) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
    if (got.find("\r\n\r\n") != std::string::npos) {
      took = std::chrono::duration<double>(Clock::now() - start).count();
      break;
    }
  }
  close(fd);
  return took;
}

// The times of /healthz while kIdleConnections connections are open and
// idle in their header section: the first right after they were opened
// (the server may still be reading their bytes), then kLaterChecks more
// one after another, while they are only held.
constexpr int kLaterChecks = 20;
std::vector<double> HealthWhileHeld(int port, std::chrono::seconds limit) {
  std::vector<int> held;
  for (int i = 0; i < kIdleConnections; ++i) {
    int fd = Connect(port);
    if (fd < 0) break;
    const char partial[] = "GET /healthz HTTP/1.1\r\nHost: x\r\n";
    (void)!send(fd, partial, sizeof partial - 1, MSG_NOSIGNAL);
    held.push_back(fd);
  }
  std::printf("  held %zu idle connections\n", held.size());
  std::vector<double> times;
  for (int i = 0; i <= kLaterChecks; ++i) {
    times.push_back(HealthTime(port, limit));
    if (times.back() < 0) break;
  }
  for (int h : held) close(h);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);

  pid_t pid = 0;
  int stop_fd = -1;
  int port = StartChild(&pid, &stop_fd);
  std::printf("capacity_bench: server in pid %d, %u cores\n", pid,
              std::thread::hardware_concurrency());
  const double rate = ConversionsPerSecond(port, seconds);
  std::printf("  conversions/s, %d clients, new connection each: %.0f\n",
              kClients, rate);
  StopChild(pid, stop_fd);

  port = StartChild(&pid, &stop_fd);
  std::vector<double> times = HealthWhileHeld(port, std::chrono::seconds(120));
  if (times.empty() || times.back() < 0) {
    std::printf("  /healthz while held: not answered within 120 s\n");
  } else {
    std::printf("  /healthz right after the connections opened: %.1f ms\n",
                times.front() * 1e3);
    std::vector<double> later(times.begin() + 1, times.end());
    std::sort(later.begin(), later.end());
    std::printf(
        "  /healthz while held, %zu in a row: median %.1f ms, "
        "slowest %.1f ms\n",
        later.size(), later[later.size() / 2] * 1e3, later.back() * 1e3);
  }
  StopChild(pid, stop_fd);
  return 0;
}
