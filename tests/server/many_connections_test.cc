// Ten thousand connections held open at once, half idle in their header
// section and half trickling a body, while a good client is served: a
// connection costs the server a descriptor and a buffer, never a thread.
//
// The server runs in a child process, so that its descriptors and the
// clients' are counted against two limits of open files, not one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "server/conversion_server.h"
#include "server/open_file_limit.h"
#include "tests/server/raw_connection.h"

namespace qvb {
namespace {

using testing::RawConnection;
using ::testing::StartsWith;
using namespace std::chrono_literals;

constexpr int kConnections = 10'000;
// Far below what the server's old design needed (tens of seconds), far
// above what this one needs on a loaded machine under the sanitizers.
constexpr auto kServedWithin = 10s;

// A ConversionServer in a child process; Port() once it listens.
class ChildServer {
 public:
  ChildServer() {
    int to_parent[2];
    int to_child[2];
    if (pipe(to_parent) != 0 || pipe(to_child) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(to_parent[0]);
      close(to_child[1]);
      int code = 1;
      {
        ConversionServer server;
        ServerLimits limits;
        limits.header_deadline = 300s;  // the idle ones outlast the test
        server.SetLimits(limits);
        server.Start("127.0.0.1", 0, 2);
        const int port = server.Port();
        const int capacity = server.Capacity();
        if (write(to_parent[1], &port, sizeof port) == sizeof port &&
            write(to_parent[1], &capacity, sizeof capacity) ==
                sizeof capacity) {
          char byte;
          // Serves until the parent closes its end.
          while (read(to_child[0], &byte, 1) > 0) {
          }
          code = 0;
        }
        // The connections still open are the parent's to end; a stop
        // would wait for their deadlines.
        _exit(code);
      }
    }
    close(to_parent[1]);
    close(to_child[0]);
    stop_fd_ = to_child[1];
    if (read(to_parent[0], &port_, sizeof port_) != sizeof port_ ||
        read(to_parent[0], &capacity_, sizeof capacity_) != sizeof capacity_) {
      port_ = 0;
    }
    close(to_parent[0]);
  }
  ~ChildServer() {
    if (stop_fd_ >= 0) close(stop_fd_);
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  int Port() const { return port_; }
  int Capacity() const { return capacity_; }

 private:
  pid_t pid_ = -1;
  int stop_fd_ = -1;
  int port_ = 0;
  int capacity_ = 0;
};

TEST(ManyConnectionsTest, TenThousandHeldWhileAGoodClientIsServed) {
  // The test process holds every client end.
  RaiseOpenFileLimit();
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_cur < kConnections + 2 * kReservedDescriptors) {
    GTEST_SKIP() << "the open-file limit " << limit.rlim_cur
                 << " cannot hold the clients";
  }
  ChildServer server;
  ASSERT_GT(server.Port(), 0);
  ASSERT_GE(server.Capacity(), kConnections + 1);

  const std::string trickle_head =
      "POST /Qvb11Mi/pwsQvb10VelMi.dll/soap/IQuorvimble HTTP/1.1\r\n"
      "Host: x\r\nContent-Type: text/xml\r\nContent-Length: 100000\r\n\r\n<";
  std::vector<std::unique_ptr<RawConnection>> idle;
  std::vector<std::unique_ptr<RawConnection>> trickling;
  for (int i = 0; i < kConnections; ++i) {
    if (i % 500 == 0) {
      // A byte more on each body, well within the idle limit of each.
      for (auto& c : trickling) c->Send("a");
    }
    auto c = std::make_unique<RawConnection>(server.Port());
    ASSERT_TRUE(c->Connected()) << "connection " << i;
    if (i % 2 == 0) {
      c->Send("GET /healthz HTTP/1.1\r\nHost: x\r\n");
      idle.push_back(std::move(c));
    } else {
      c->Send(trickle_head);
      trickling.push_back(std::move(c));
    }
  }
  for (auto& c : trickling) c->Send("a");

  RawConnection good(server.Port());
  ASSERT_TRUE(good.Connected());
  const auto start = std::chrono::steady_clock::now();
  good.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string answer = good.ReadUntil("ok\n", kServedWithin);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_LT(took, kServedWithin);

  // Every held connection is still open and unanswered.
  for (auto& c : trickling) ASSERT_TRUE(c->Send("a"));
  EXPECT_TRUE(idle.front()->QuietAndOpen());
  EXPECT_TRUE(idle.back()->QuietAndOpen());
  EXPECT_TRUE(trickling.back()->QuietAndOpen());
}

}  // namespace
}  // namespace qvb
