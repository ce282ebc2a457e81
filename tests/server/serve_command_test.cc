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
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "client/service_client.h"
#include "client/soap_client.h"
#include "engine/diagram_engine.h"
#include "platform/errors.h"
#include "protocol/soap_envelope_reader.h"
#include "protocol/soap_envelope_writer.h"
#include "server/conversion_server.h"
#include "testing/files.h"
#include "tests/server/raw_connection.h"

namespace qvb {
namespace {

using ::testing::ContainsRegex;
using ::testing::EndsWith;
using ::testing::MatchesRegex;
using testing::RawConnection;
using ::testing::StartsWith;

// Gives each test a fresh temporary log file. The served process writes to it, and the test
// process polls it for the port and later checks its lines.
class ServeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/qvb_serve_logXXXXXX";
    // mkstemp creates the file under a unique name; only the name is kept, and the serving process
    // reopens it by that name.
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
      std::string log = ReadFile(log_path_);
      size_t at = log.find(prefix);
      if (at != std::string::npos && log.find('\n', at) != std::string::npos) {
        return std::stoi(log.substr(at + prefix.size()));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }

  // `vons serve` on a free loopback port with two workers, in a child
  // process that logs to log_path_.
  pid_t StartServing() {
    pid_t child = fork();
    if (child == 0) {
      std::ofstream log(log_path_);
      int code = 1;
      // Any exception is swallowed so the child still flushes its log and leaves through _exit
      // with code 1, rather than unwinding into the test runner it inherited from the parent.
      try {
        code = RunServeCommand("127.0.0.1", 0, 2, log);
      } catch (...) {
      }
      // _exit runs no destructors, so the ofstream would never flush on its own.
      log.flush();
      _exit(code);
    }
    return child;
  }

  std::string log_path_;
};

class ServeCommandTest : public ServeFixture,
                         public ::testing::WithParamInterface<int> {};

TEST_P(ServeCommandTest, ServesLogsAndStopsCleanlyOnTheSignal) {
  pid_t child = StartServing();
  ASSERT_GT(child, 0);
  int port = WaitForPort();
  ASSERT_GT(port, 0) << ReadFile(log_path_);

  std::u16string body = u"if (a) b(); }";
  EXPECT_EQ(
      SoapClientFactory(ServiceAddress{"127.0.0.1", port})()->CtoVoNS(body),
      DrawDiagram(body));

  ASSERT_EQ(kill(child, GetParam()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A normal exit shows the signal was handled; a default SIGTERM or SIGINT would end the process
  // by signal and fail here.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::string log = ReadFile(log_path_);
  // MatchesRegex must match the whole log, so exactly three lines are allowed: the serving line,
  // one request record, then stopped.
  EXPECT_THAT(log,
              MatchesRegex("serving http://127\\.0\\.0\\.1:[0-9]+"
                           "/Qvb11Mi/pwsQvb10VelMi\\.dll/soap/IQuorvimble"
                           " \\(up to [0-9]+ connections\\)\n"
                           "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:"
                           "[0-9]{2}\\.[0-9]{3}Z 127\\.0\\.0\\.1 POST "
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

using ServeDrainTest = ServeFixture;

// On SIGTERM the server refuses new connections and answers every one it
// had accepted: a health check with 503, a conversion whose body was still
// to come with its diagram. Then it exits 0.
TEST_F(ServeDrainTest, AnswersWhatItAcceptedRefusesTheRestAndExits) {
  constexpr auto kBound = std::chrono::seconds(30);
  pid_t child = StartServing();
  ASSERT_GT(child, 0);
  int port = WaitForPort();
  ASSERT_GT(port, 0) << ReadFile(log_path_);

  // The health check's header section lacks its closing blank line, and the conversion sends its
  // headers with Expect: 100-continue but no body. So both requests are still incomplete when the
  // signal arrives.
  auto health = std::make_unique<RawConnection>(port);
  health->Send("GET /healthz HTTP/1.1\r\nHost: x\r\n");
  const std::u16string body = u"while (n > 0) n = step(n); }";
  const std::string envelope = BuildRequestEnvelope(body);
  auto convert = std::make_unique<RawConnection>(port);
  convert->Send("POST " + std::string(kServicePath) +
                " HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\n"
                "Expect: 100-continue\r\nContent-Length: " +
                std::to_string(envelope.size()) + "\r\n\r\n");
  // The conversion's headers are in, so it has been accepted, and the
  // health check's connection, opened before it, too.
  ASSERT_EQ(convert->ReadUntil("\r\n\r\n", kBound),
            "HTTP/1.1 100 Continue\r\n\r\n");

  ASSERT_EQ(kill(child, SIGTERM), 0);
  bool refused = false;
  // Retries every 10 ms up to kBound until a connect is refused, which shows the listener has
  // closed.
  for (auto end = std::chrono::steady_clock::now() + kBound;
       !refused && std::chrono::steady_clock::now() < end;) {
    refused = testing::ConnectionRefused(port);
    if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(refused) << "new connections were still accepted";

  // Ends the health check's header section during the drain, so its answer must be the 503
  // draining text.
  health->Send("\r\n");
  std::string health_answer = health->ReadToEnd(kBound);
  EXPECT_THAT(health_answer,
              StartsWith("HTTP/1.1 503 Service Unavailable\r\n"));
  EXPECT_THAT(health_answer, EndsWith("\r\n\r\ndraining\n"));

  // The body arrives in two halves after the signal, so the drain must keep reading an accepted
  // request.
  convert->Send(envelope.substr(0, envelope.size() / 2));
  convert->Send(envelope.substr(envelope.size() / 2));
  std::string answer = convert->ReadToEnd(kBound);
  EXPECT_THAT(answer, ContainsRegex("^HTTP/1.1 100 Continue\r\n\r\n"
                                    "HTTP/1.1 200 OK\r\n"));
  // rfind finds the blank line after the final 200 headers, not the one after 100 Continue; the 4
  // skips CR LF CR LF.
  size_t body_at = answer.rfind("\r\n\r\n");
  ASSERT_NE(body_at, std::string::npos);
  EXPECT_EQ(ReadAnswerEnvelope(answer.substr(body_at + 4)), DrawDiagram(body));
  health.reset();
  convert.reset();

  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string log = ReadFile(log_path_);
  // Both requests answered during the drain are logged, and stopped is the last line.
  EXPECT_THAT(log, ContainsRegex(" GET /healthz 503 "));
  EXPECT_THAT(log, ContainsRegex(" POST /Qvb11Mi/pwsQvb10VelMi\\.dll/soap/"
                                 "IQuorvimble 200 "));
  EXPECT_THAT(log, EndsWith("\nstopped\n"));
}

TEST(ServeCommandStartTest, APortInUseFailsBeforeServing) {
  ConversionServer holder;
  holder.Start("127.0.0.1", 0, 1);
  std::ostringstream log;
  try {
    // holder already listens on this port, so the command must throw before writing anything,
    // which leaves the log empty.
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
