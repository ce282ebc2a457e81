// Clients that send slowly, or send little and inflate much, against the
// conversion server: they hold no worker while their header section
// trickles in, no share of the byte budget while their body does, and are
// cut off at the deadlines; every other client is served meanwhile.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/convert_body.h"
#include "client/service_client.h"
#include "client/soap_client.h"
#include "engine/diagram_engine.h"
#include "protocol/byte_units.h"
#include "protocol/soap_envelope_reader.h"
#include "protocol/soap_envelope_writer.h"
#include "server/conversion_server.h"
#include "tests/server/gzip_text.h"
#include "tests/server/raw_connection.h"
#include "tests/server/request_recorder.h"

namespace qvb {
namespace {

using ::testing::EndsWith;
using testing::Gzip;
using ::testing::HasSubstr;
using testing::RawConnection;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// Generous: what a loaded machine under the sanitizers needs many times.
constexpr auto kBound = 30s;
constexpr char kGoodBody[] = "if (x < 0) s = -1; else s = 2; return s; }";

// Sends one byte to each connection at a steady pace until destroyed, as
// a client does that wants to hold its connection as long as it can.
class Trickle {
 public:
  Trickle(std::vector<RawConnection*> connections, char byte)
      : thread_([this, connections, byte] {
          std::unique_lock<std::mutex> lock(mutex_);
          while (!stop_) {
            for (RawConnection* c : connections) c->Send(std::string(1, byte));
            stopped_.wait_for(lock, 100ms);
          }
        }) {}
  ~Trickle() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    stopped_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  std::thread thread_;
};

// A good request from the service's own client, answered within kBound.
void ExpectServed(int port) {
  auto call = std::async(std::launch::async, [port] {
    return SoapClientFactory(ServiceAddress{"127.0.0.1", port})()->CtoVoNS(
        Widen(kGoodBody));
  });
  ASSERT_EQ(call.wait_for(kBound), std::future_status::ready)
      << "a good request waited behind the slow clients";
  EXPECT_EQ(call.get(), DrawDiagram(Widen(kGoodBody)));
}

std::string PostHead(const std::string& path, size_t length,
                     const std::string& extra = "") {
  return "POST " + path +
         " HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\n"
         "Content-Length: " +
         std::to_string(length) + "\r\n" + extra + "\r\n";
}

TEST(SlowClientTest, HeadersTricklingOnTwiceAsManyConnectionsAsWorkers) {
  constexpr int kWorkers = 2;
  ConversionServer server;
  ServerLimits limits;
  limits.header_deadline = 120s;  // the slow clients must outlast the test
  server.SetLimits(limits);
  server.Start("127.0.0.1", 0, kWorkers);

  std::vector<std::unique_ptr<RawConnection>> slow;
  std::vector<RawConnection*> raw;
  for (int i = 0; i < 2 * kWorkers; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server.Port()));
    ASSERT_TRUE(slow.back()->Connected());
    slow.back()->Send("POST /x HTTP/1.1\r\nHost: x\r\nX-Pad: ");
    raw.push_back(slow.back().get());
  }
  {
    Trickle trickle(raw, 'a');
    ExpectServed(server.Port());
  }
  for (auto& c : slow) EXPECT_TRUE(c->QuietAndOpen());
}

TEST(SlowClientTest, ABodyTricklingInHoldsNoDrawingThread) {
  ConversionServer server;
  server.Start("127.0.0.1", 0, 1);
  RawConnection upload(server.Port());
  upload.Send(PostHead(kServicePath, 100000) + "<");
  {
    Trickle trickle({&upload}, 'a');
    // The only drawing thread is free for a request that is whole.
    ExpectServed(server.Port());
  }
  EXPECT_TRUE(upload.QuietAndOpen());
}

TEST(SlowClientTest, AnUploadTricklingInHoldsNoShareOfTheBudget) {
  ByteBudget budget(kMaxXmlBytes);
  ConversionServer server({}, &budget);
  server.Start("127.0.0.1", 0, 4);
  RawConnection upload(server.Port());
  // The largest body there may be: taken at its word, it alone would fill
  // the budget.
  upload.Send(PostHead(kServicePath, kMaxXmlBytes, "Expect: 100-continue\r\n"));
  ASSERT_THAT(upload.ReadUntil("\r\n\r\n", kBound),
              StartsWith("HTTP/1.1 100 Continue\r\n\r\n"));
  upload.Send("<");
  {
    Trickle trickle({&upload}, 'a');
    EXPECT_EQ(budget.InUse(), 0u);
    ExpectServed(server.Port());
  }
  EXPECT_TRUE(upload.QuietAndOpen());
}

struct DeadlineCase {
  const char* name;
  std::string start;   // sent at once, then a byte at a time
  std::string answer;  // status line and reason text
  const char* method;  // as logged
};

void PrintTo(const DeadlineCase& c, std::ostream* out) { *out << c.name; }

class DeadlineTest : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(DeadlineTest, ATricklingRequestIsCutOffAndLogged) {
  const DeadlineCase& c = GetParam();
  Recorder recorder;
  ConversionServer server;
  server.SetObserver(&recorder);
  ServerLimits limits;
  limits.header_deadline = 1s;
  limits.body_deadline = 2s;
  server.SetLimits(limits);
  server.Start("127.0.0.1", 0, 2);

  auto slow = std::make_unique<RawConnection>(server.Port());
  slow->Send(c.start);
  std::string answer;
  {
    Trickle trickle({slow.get()}, 'a');
    answer = slow->ReadToEnd(kBound);
  }
  slow.reset();
  EXPECT_THAT(answer, StartsWith("HTTP/1.1 408 Request Timeout\r\n"));
  EXPECT_THAT(answer, HasSubstr("Connection: close\r\n"));
  EXPECT_THAT(answer, EndsWith("\r\n\r\n" + c.answer));
  ExpectServed(server.Port());
  server.Stop();

  std::vector<RequestRecord> records = recorder.Records();
  ASSERT_EQ(records.size(), 2u);
  if (records[0].status != 408) std::swap(records[0], records[1]);
  EXPECT_EQ(records[0].status, 408);
  EXPECT_EQ(records[0].method, c.method);
  EXPECT_EQ(records[0].remote, "127.0.0.1");
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeadlineTest,
    ::testing::Values(
        DeadlineCase{"Header", "POST /x HTTP/1.1\r\nHost: x\r\nX-Pad: ",
                     "request header section not received within 1 s\n", ""},
        DeadlineCase{"Body", PostHead(kServicePath, 1000) + "<",
                     "request body not received within 2 s\n", "POST"}),
    [](const ::testing::TestParamInfo<DeadlineCase>& info) {
      return std::string(info.param.name);
    });

TEST(SlowClientTest, ACompressedBodyIsLeasedByItsDecodedSize) {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool release = false;
  // Large enough to hold what the request leases without clamping it.
  ByteBudget budget(size_t{1} << 40);
  // Holds the request's lease until the test lets it go.
  ConversionServer server(
      [&](std::u16string_view body) {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        return Widen(std::to_string(body.size()));
      },
      &budget);
  server.Start("127.0.0.1", 0, 2);

  const std::u16string body(8u << 20, u'a');
  const std::string decoded = BuildRequestEnvelope(body);
  const std::string compressed = Gzip(decoded);
  ASSERT_LT(compressed.size(), decoded.size() / 100);
  RawConnection client(server.Port());
  client.Send(PostHead(kServicePath, compressed.size(),
                       "Content-Encoding: gzip\r\nSOAPAction: \"" +
                           std::string(kServiceAction) + "\"\r\n") +
              compressed);
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, kBound, [&] { return entered; }));
  }
  // What a conversion of that body will really hold, not what came in.
  EXPECT_EQ(budget.InUse(), decoded.size() * kSoapBytesPerBodyByte);
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  changed.notify_all();
  std::string answer = client.ReadToEnd(kBound);
  EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 OK\r\n"));
  const size_t head_end = answer.find("\r\n\r\n");
  ASSERT_NE(head_end, std::string::npos);
  EXPECT_EQ(ReadAnswerEnvelope(answer.substr(head_end + 4)),
            Widen(std::to_string(body.size())));
}

// An answer waiting for a client that does not read counts against the
// budget until it is written, so that many slow readers make new work
// wait instead of holding answers past the budget.
TEST(SlowClientTest, AnAnswerWaitingForItsReaderHoldsItsShareOfTheBudget) {
  constexpr size_t kAnswerUnits = 16u << 20;
  ByteBudget budget(size_t{1} << 40);
  ConversionServer server(
      [](std::u16string_view) { return std::u16string(kAnswerUnits, u'a'); },
      &budget);
  server.Start("127.0.0.1", 0, 2);
  const std::string envelope = BuildRequestEnvelope(u"x = 1; }");
  RawConnection reader(server.Port());
  reader.Send(PostHead(kServicePath, envelope.size()) + envelope);
  // The answer is ready long before it is read: the sockets hold a few
  // megabytes of it at most.
  bool held = false;
  for (auto end = std::chrono::steady_clock::now() + kBound;
       !held && std::chrono::steady_clock::now() < end;) {
    held = budget.InUse() >= kAnswerUnits;
    if (!held) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(held) << "in use: " << budget.InUse();
  EXPECT_THAT(reader.ReadToEnd(kBound), StartsWith("HTTP/1.1 200 OK\r\n"));
  bool released = false;
  for (auto end = std::chrono::steady_clock::now() + kBound;
       !released && std::chrono::steady_clock::now() < end;) {
    released = budget.InUse() == 0;
    if (!released) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(released) << "in use: " << budget.InUse();
}

}  // namespace
}  // namespace qvb
