// The shared service as deploy/ sets it up: real nginx with the shipped
// configuration on loopback, in front of three `vons serve` processes.
// Clients convert through it while one instance is killed outright; every
// answer is right and none is lost.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/soap_client.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "tests/client/conversion_clients.h"
#include "tests/deploy/child_process.h"

namespace qvb {
namespace {

using testing::ChildProcess;
using namespace std::chrono_literals;

constexpr int kInstances = 3;
constexpr int kClients = 8;
constexpr int kConversionsPerClient = 500;
constexpr auto kBound = 30s;

// Where nginx lives on Debian, and where else it may be.
std::string FindNginx() {
  for (const char* path : {"/usr/sbin/nginx", "/usr/local/sbin/nginx",
                           "/usr/local/nginx/sbin/nginx"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

// A loopback port free at the time of asking.
int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  ::close(fd);
  return ntohs(addr.sin_port);
}

bool Accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Replaces the one `from` in `text` by `to`; false when `from` is not there
// exactly once.
bool ReplaceOnce(std::string& text, const std::string& from,
                 const std::string& to) {
  size_t at = text.find(from);
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
    return false;
  }
  text.replace(at, from.size(), to);
  return true;
}

// nginx's own frame for the shipped file: foreground, one process, every
// path it writes in `dir`, so that it runs as any user, root included.
std::string MainConfig(const std::string& dir) {
  return "daemon off;\n"
         "master_process off;\n"
         "worker_processes 1;\n"
         "pid " +
         dir +
         "nginx.pid;\n"
         "lock_file " +
         dir +
         "nginx.lock;\n"
         "error_log " +
         dir +
         "nginx-error.log warn;\n"
         "events { worker_connections 1024; }\n"
         "http {\n"
         "  access_log off;\n"
         "  client_body_temp_path " +
         dir +
         "body;\n"
         "  proxy_temp_path " +
         dir +
         "proxy;\n"
         "  fastcgi_temp_path " +
         dir +
         "fastcgi;\n"
         "  uwsgi_temp_path " +
         dir +
         "uwsgi;\n"
         "  scgi_temp_path " +
         dir +
         "scgi;\n"
         "  include " +
         dir +
         "vons.conf;\n"
         "}\n";
}

// Waits for the "serving http://127.0.0.1:PORT..." line of an instance.
int ServingPort(const ChildProcess& instance) {
  const std::string prefix = "serving http://127.0.0.1:";
  for (auto end = std::chrono::steady_clock::now() + kBound;
       std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(10ms)) {
    std::string log = instance.Log();
    size_t at = log.find(prefix);
    if (at != std::string::npos && log.find('\n', at) != std::string::npos) {
      return std::stoi(log.substr(at + prefix.size()));
    }
  }
  return 0;
}

TEST(NginxScaleOutTest, EveryAnswerArrivesRightWhileAnInstanceIsKilled) {
  const std::string nginx = FindNginx();
  ASSERT_NE(nginx, "") << "nginx not found; scripts/install-deps.sh installs "
                          "it (Debian package nginx-light)";
  TempDir dir;

  std::vector<std::unique_ptr<ChildProcess>> instances;
  std::vector<int> ports;
  for (int i = 0; i < kInstances; ++i) {
    instances.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{VONS_BINARY, "serve", "--host", "127.0.0.1",
                                 "--port", "0", "--threads", "4"},
        dir.path() + "vons-" + std::to_string(i) + ".log"));
    ports.push_back(ServingPort(*instances.back()));
    ASSERT_GT(ports.back(), 0) << instances.back()->Log();
  }

  // The shipped file with this test's ports in place of the example ones.
  std::string site = ReadFile(QVB_DEPLOY_DIR "/nginx.conf");
  const int port = FreePort();
  for (int i = 0; i < kInstances; ++i) {
    ASSERT_TRUE(ReplaceOnce(site,
                            "server 127.0.0.1:" + std::to_string(8081 + i),
                            "server 127.0.0.1:" + std::to_string(ports[i])))
        << site;
  }
  ASSERT_TRUE(ReplaceOnce(site, "listen 8080;",
                          "listen 127.0.0.1:" + std::to_string(port) + ";"))
      << site;
  dir.Write("vons.conf", site);
  dir.Write("nginx.conf", MainConfig(dir.path()));

  ChildProcess proxy({nginx, "-p", dir.path(), "-c", dir.path() + "nginx.conf",
                      "-e", dir.path() + "nginx-error.log"},
                     dir.path() + "nginx-output.log");
  bool up = false;
  for (auto end = std::chrono::steady_clock::now() + kBound;
       !up && proxy.Running() && std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(10ms)) {
    up = Accepts(port);
  }
  ASSERT_TRUE(up) << proxy.Log() << dir.Read("nginx-error.log");

  // The kill comes from a client thread while the others go on.
  const testing::ClientTally tally = testing::RunConversionClients(
      SoapClientFactory(ServiceAddress{"127.0.0.1", port}), kClients,
      kConversionsPerClient, [&] { instances[0]->Signal(SIGKILL); });

  EXPECT_EQ(tally.failed, 0) << tally.first_failure;
  EXPECT_EQ(tally.wrong, 0);
  EXPECT_EQ(tally.right, kClients * kConversionsPerClient);
  EXPECT_EQ(instances[0]->Wait(kBound), -SIGKILL);
  EXPECT_NE(instances[0]->Log().find(" POST "), std::string::npos)
      << "the instance killed had served nothing";
  // The others drain and end cleanly on SIGTERM, as under systemd.
  for (int i = 1; i < kInstances; ++i) {
    instances[i]->Signal(SIGTERM);
    EXPECT_EQ(instances[i]->Wait(kBound), 0) << instances[i]->Log();
  }
}

}  // namespace
}  // namespace qvb
