// The fixture of the tests that run the real `vons` binary.
#ifndef QVB_TESTS_CLI_VONS_FIXTURE_H_
#define QVB_TESTS_CLI_VONS_FIXTURE_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "process.h"
#include "testing/temp_dir.h"

namespace qvb {

inline const std::string kVons = VONS_BINARY;

// A loopback port that nothing listens on.
inline int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

class VonsTest : public ::testing::Test {
 protected:
  // Runs vons with the embedded service and an English locale unless
  // `env` says otherwise.
  ProcessResult Vons(std::vector<std::string> args,
                     std::map<std::string, std::optional<std::string>> env = {},
                     const std::string& input = "") {
    env.try_emplace("VONS_SERVICE", std::nullopt);
    env.try_emplace("LC_ALL", std::nullopt);
    env.try_emplace("LC_CTYPE", std::nullopt);
    env.try_emplace("LANG", "C.UTF-8");
    args.insert(args.begin(), kVons);
    return RunProcess(args, env, input);
  }

  TempDir temp_;
  const std::string dir_ = temp_.path();
};

}  // namespace qvb

#endif  // QVB_TESTS_CLI_VONS_FIXTURE_H_
