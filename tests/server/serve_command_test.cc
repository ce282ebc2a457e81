// `vons serve` in a child process: it serves, logs each request as a line,
// and stops cleanly with exit code 0 on SIGTERM or SIGINT.
#include "server/serve_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/diagram_engine.h"
#include "platform/errors.h"
#include "server/conversion_server.h"
#include "service/iquorvimble1.h"
#include "service/soap_client.h"

namespace qvb {
namespace {

using ::testing::ContainsRegex;
using ::testing::MatchesRegex;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ServeCommandTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    char name[] = "/tmp/qvb_serve_logXXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    log_path_ = name;
  }
  void TearDown() override { std::remove(log_path_.c_str()); }

  // Waits for the "serving" line and returns the port it names.
  int WaitForPort() {
    const std::string prefix = "serving http://127.0.0.1:";
    for (int i = 0; i < 1000; ++i) {
      std::string log = ReadAll(log_path_);
      size_t at = log.find(prefix);
      if (at != std::string::npos && log.find('\n', at) != std::string::npos) {
        return std::stoi(log.substr(at + prefix.size()));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }

  std::string log_path_;
};

TEST_P(ServeCommandTest, ServesLogsAndStopsCleanlyOnTheSignal) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::ofstream log(log_path_);
    int code = 1;
    try {
      code = RunServeCommand("127.0.0.1", 0, 2, log);
    } catch (...) {
    }
    log.flush();
    _exit(code);
  }
  int port = WaitForPort();
  ASSERT_GT(port, 0) << ReadAll(log_path_);

  std::u16string body = u"if (a) b(); }";
  EXPECT_EQ(
      SoapClientFactory(ServiceAddress{"127.0.0.1", port})()->CtoVoNS(body),
      DrawDiagram(body));

  ASSERT_EQ(kill(child, GetParam()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::string log = ReadAll(log_path_);
  EXPECT_THAT(log,
              MatchesRegex("serving http://127\\.0\\.0\\.1:[0-9]+"
                           "/Qvb11Mi/pwsQvb10VelMi\\.dll/soap/IQuorvimble\n"
                           "127\\.0\\.0\\.1 POST "
                           "/Qvb11Mi/pwsQvb10VelMi\\.dll/soap/IQuorvimble "
                           "200 in=[0-9]+ out=[0-9]+ [0-9]+\\.[0-9][0-9]ms\n"
                           "stopped\n"));
}

INSTANTIATE_TEST_SUITE_P(Signals, ServeCommandTest,
                         ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == SIGTERM ? std::string("Term")
                                                        : std::string("Int");
                         });

TEST(ServeCommandStartTest, APortInUseFailsBeforeServing) {
  ConversionServer holder;
  holder.Start("127.0.0.1", 0, 1);
  std::ostringstream log;
  try {
    RunServeCommand("127.0.0.1", holder.Port(), 1, log);
    FAIL() << "served on a port in use";
  } catch (const ServiceError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot listen on 127.0.0.1:" + std::to_string(holder.Port()) +
                  ": Address already in use");
  }
  EXPECT_EQ(log.str(), "");
}

}  // namespace
}  // namespace qvb
