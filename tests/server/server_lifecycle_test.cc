// Starting and stopping the conversion server: a thread it cannot start
// leaves nothing behind and says why; a stop answers every request that
// was complete when it began.
#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/diagram_engine.h"
#include "platform/errors.h"
#include "protocol/byte_units.h"
#include "protocol/service_binding.h"
#include "protocol/soap_envelope_reader.h"
#include "protocol/soap_envelope_writer.h"
#include "server/conversion_server.h"
#include "tests/server/raw_connection.h"

namespace qvb {
namespace {

using testing::RawConnection;
using ::testing::StartsWith;
using namespace std::chrono_literals;

constexpr auto kBound = 30s;

int ThreadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
  }
  return count;
}

// Starts threads as std::thread does until `allowed` have been started;
// then fails as the system does when a process may start no more.
ThreadStarter Allowing(int allowed) {
  auto started = std::make_shared<std::atomic<int>>(0);
  return [started, allowed](std::function<void()> body) {
    if (started->fetch_add(1) >= allowed) {
      throw std::system_error(EAGAIN, std::generic_category(),
                              "pthread_create");
    }
    return std::thread(std::move(body));
  };
}

TEST(ServerThreadsTest, AThreadThatCannotStartEndsTheStartWithItsReason) {
  int port = 0;
  {
    ConversionServer probe;
    probe.Start("127.0.0.1", 0, 1);
    port = probe.Port();
  }
  const int threads_before = ThreadCount();
  // Fails at the first drawing thread, at a later one, and at the I/O
  // thread started after the four drawing threads.
  for (int allowed : {0, 2, 4}) {
    SCOPED_TRACE(allowed);
    ServerOptions options;
    options.start_thread = Allowing(allowed);
    ConversionServer server(options);
    try {
      server.Start("127.0.0.1", port, 4);
      FAIL() << "started without its threads";
    } catch (const ServiceError& e) {
      EXPECT_STREQ(e.what(),
                   "cannot start the server's threads: Resource temporarily "
                   "unavailable");
    }
    EXPECT_EQ(server.Port(), 0);
    EXPECT_EQ(ThreadCount(), threads_before);
    // Nothing is left bound: the port serves again at once.
    ConversionServer again;
    again.Start("127.0.0.1", port, 1);
    EXPECT_EQ(again.Port(), port);
  }
}

// Holds each drawing until the test lets them all go.
class Gate {
 public:
  DiagramDrawing Drawing() {
    return [this](std::u16string_view body) {
      std::unique_lock<std::mutex> lock(mutex_);
      ++entered_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
      return std::u16string(body);
    };
  }
  bool WaitForEntered(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kBound, [&] { return entered_ >= count; });
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  bool open_ = false;
};

// A GET converts no request and waits for no drawing thread: with the
// only one busy, the health check and the page are answered at once.
TEST(ServerThreadsTest, AGetWaitsForNoDrawingThread) {
  Gate gate;
  // The health check draws a small body of its own, which must not wait.
  const DiagramDrawing held = gate.Drawing();
  ConversionServer server([held](std::u16string_view body) {
    return body.find(u"held") != body.npos ? held(body) : DrawDiagram(body);
  });
  server.Start("127.0.0.1", 0, 1);
  const std::string envelope = BuildRequestEnvelope(u"held = 1; }");
  RawConnection busy(server.Port());
  busy.Send("POST " + std::string(kServicePath) +
            " HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\n"
            "Content-Length: " +
            std::to_string(envelope.size()) + "\r\n\r\n" + envelope);
  ASSERT_TRUE(gate.WaitForEntered(1));
  for (const char* path : {"/healthz", "/"}) {
    SCOPED_TRACE(path);
    RawConnection get(server.Port());
    get.Send(std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_THAT(get.ReadToEnd(kBound), StartsWith("HTTP/1.1 200 OK\r\n"));
  }
  EXPECT_TRUE(busy.QuietAndOpen()) << "the conversion was still held";
  gate.Open();
  EXPECT_THAT(busy.ReadToEnd(kBound), StartsWith("HTTP/1.1 200 OK\r\n"));
}

// A pool held busy past the stall limit turns the health check to 503, so
// that a balancer sends work elsewhere; once a thread takes work again,
// the instance is healthy again.
TEST(ServerThreadsTest, AStalledPoolFailsTheHealthCheck) {
  Gate gate;
  const DiagramDrawing held = gate.Drawing();
  ConversionServer server([held](std::u16string_view body) {
    return body.find(u"held") != body.npos ? held(body) : DrawDiagram(body);
  });
  ServerLimits limits;
  limits.stall_limit = 300ms;
  server.SetLimits(limits);
  server.Start("127.0.0.1", 0, 1);
  auto health = [&server] {
    RawConnection get(server.Port());
    get.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    return get.ReadToEnd(kBound);
  };
  EXPECT_THAT(health(), StartsWith("HTTP/1.1 200 OK\r\n"));
  const std::string envelope = BuildRequestEnvelope(u"held = 1; }");
  RawConnection busy(server.Port());
  busy.Send("POST " + std::string(kServicePath) +
            " HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\n"
            "Content-Length: " +
            std::to_string(envelope.size()) + "\r\n\r\n" + envelope);
  ASSERT_TRUE(gate.WaitForEntered(1));
  std::this_thread::sleep_for(400ms);
  const std::string stalled = health();
  EXPECT_THAT(stalled, StartsWith("HTTP/1.1 503 Service Unavailable\r\n"));
  EXPECT_THAT(stalled, ::testing::MatchesRegex(
                           "(.|\r|\n)*\r\n\r\nstalled: every drawing thread "
                           "has been busy for [0-9.]+ s \\(limit 0.3 s\\)\n"));
  gate.Open();
  EXPECT_THAT(busy.ReadToEnd(kBound), StartsWith("HTTP/1.1 200 OK\r\n"));
  // The answer can reach the client a moment before its thread counts
  // itself free again.
  std::string healthy = health();
  for (auto end = std::chrono::steady_clock::now() + kBound;
       healthy.rfind("HTTP/1.1 200 OK\r\n", 0) != 0 &&
       std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(10ms);
    healthy = health();
  }
  EXPECT_THAT(healthy, StartsWith("HTTP/1.1 200 OK\r\n"));
}

TEST(ServerStopTest, AnswersEveryRequestCompleteWhenTheStopBegan) {
  constexpr int kRequests = 6;
  Gate gate;
  ConversionServer server(gate.Drawing());
  server.Start("127.0.0.1", 0, 1);
  const int port = server.Port();

  std::vector<std::unique_ptr<RawConnection>> clients;
  std::vector<std::string> sources;
  for (int i = 0; i < kRequests; ++i) {
    sources.push_back("x = " + std::to_string(i) + "; }");
    const std::string envelope = BuildRequestEnvelope(Widen(sources.back()));
    clients.push_back(std::make_unique<RawConnection>(port));
    ASSERT_TRUE(clients.back()->Connected());
    clients.back()->Send("POST " + std::string(kServicePath) +
                         " HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\n"
                         "Content-Length: " +
                         std::to_string(envelope.size()) + "\r\n\r\n" +
                         envelope);
  }
  // One is being drawn on the only drawing thread; the others wait.
  ASSERT_TRUE(gate.WaitForEntered(1));
  auto stopped = std::async(std::launch::async, [&server] { server.Stop(); });
  bool refused = false;
  for (auto end = std::chrono::steady_clock::now() + kBound;
       !refused && std::chrono::steady_clock::now() < end;) {
    refused = testing::ConnectionRefused(port);
    if (!refused) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(refused) << "new connections were still accepted";
  gate.Open();
  for (int i = 0; i < kRequests; ++i) {
    SCOPED_TRACE(i);
    const std::string answer = clients[i]->ReadToEnd(kBound);
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 OK\r\n"));
    const size_t body = answer.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(ReadAnswerEnvelope(answer.substr(body + 4)), Widen(sources[i]));
  }
  EXPECT_EQ(stopped.wait_for(kBound), std::future_status::ready);
}

}  // namespace
}  // namespace qvb
