/*
 * Checks the internet probe end to end: parsing plain-http probe URLs into host and port, building
 * such URLs back, real TCP connects to loopback sockets, and how HasInternet walks a URL list.
 * LoopbackPort gives the connect tests a local port that either accepts or refuses, so CanConnect
 * runs without any outside network. HasInternet takes the connect function as an argument, which
 * lets the last test record the order and number of attempts.
 */
#include "app/has_internet.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qvb {
namespace {

// A loopback socket on a free port; listening or just bound (so that the
// port is known to refuse connections).
class LoopbackPort {
 public:
  explicit LoopbackPort(bool listening) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address leaves the port at 0, which asks the kernel for any free port;
    // getsockname below reads back the one it gave.
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (listening) {
      EXPECT_EQ(listen(fd_, 4), 0);
    }
  }
  ~LoopbackPort() { close(fd_); }
  std::string Url() const { return ProbeUrlFor("127.0.0.1", port_); }

 private:
  int fd_;
  int port_;
};

TEST(ProbeUrlTest, Parses) {
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    int port;
  } cases[] = {
      {"http://www.example.com/ ", true, "www.example.com", 80},
      {"http://127.0.0.1:8080/ ", true, "127.0.0.1", 8080},
      {"http://[::1]:81/ ", true, "::1", 81},
      {"http://host", true, "host", 80},
      {"https://host/ ", false, "", 0},
      {"http:///", false, "", 0},
      {"http://host:/", false, "", 0},
      {"http://host:0/", false, "", 0},
      {"http://host:65536/", false, "", 0},
      {"http://host:8x/", false, "", 0},
      {"http://[::1/", false, "", 0},
  };
  for (const Case& c : cases) {
    auto target = ParseProbeUrl(c.url);
    // ASSERT rather than EXPECT because the field checks below dereference target, which is empty
    // in the failing cases.
    ASSERT_EQ(target.has_value(), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(target->host, c.host) << c.url;
    EXPECT_EQ(target->port, c.port) << c.url;
  }
  // An IPv6 host is written back in brackets, the same form the parser accepts in its [::1]:81
  // case.
  EXPECT_EQ(ProbeUrlFor("127.0.0.1", 8080), "http://127.0.0.1:8080/ ");
  EXPECT_EQ(ProbeUrlFor("::1", 81), "http://[::1]:81/ ");
}

TEST(HasInternetTest, RealConnectionsToLoopback) {
  LoopbackPort open(true);
  LoopbackPort refused(false);
  EXPECT_TRUE(CanConnect(open.Url()));
  EXPECT_FALSE(CanConnect(refused.Url()));
  EXPECT_FALSE(CanConnect("not a url"));
  auto connect = [](const std::string& url) { return CanConnect(url); };
  // Either order gives true, so one reachable URL is enough; an all-refused list or an empty list
  // gives false.
  EXPECT_TRUE(HasInternet({refused.Url(), open.Url()}, connect));
  EXPECT_TRUE(HasInternet({open.Url(), refused.Url()}, connect));
  EXPECT_FALSE(HasInternet({refused.Url(), refused.Url()}, connect));
  EXPECT_FALSE(HasInternet({}, connect));
}

TEST(HasInternetTest, TriesInOrderAndStopsAtFirstSuccess) {
  struct Case {
    std::vector<bool> answers;
    bool result;
    size_t tried;
  } cases[] = {
      {{true, true}, true, 1},
      {{false, true}, true, 2},
      {{false, false}, false, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> tried;
    bool result = HasInternet({"http://one/ ", "http://two/ "},
                              [&](const std::string& url) {
                                tried.push_back(url);
                                // tried.size() - 1 is the index of the attempt just made, so each
                                // case's answers are handed out in call order; e.g. {false, true}
                                // answers the first URL false and the second true, giving true
                                // after 2 tries.
                                return bool(c.answers[tried.size() - 1]);
                              });
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(tried.size(), c.tried);
    EXPECT_EQ(tried[0], "http://one/ ");
  }
}

}  // namespace
}  // namespace qvb
