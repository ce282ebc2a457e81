// Many clients at once, each opening a new connection per request as the
// conversion run does: every answer right, no error, no stall.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/diagram_engine.h"
#include "server/conversion_server.h"
#include "service/convert_body.h"
#include "service/soap_client.h"

namespace qvb {
namespace {

constexpr int kClients = 8;
constexpr int kRequestsPerClient = 2000;
// A stall is what a dropped SYN or a lost wake-up costs: a second or more.
constexpr auto kStall = std::chrono::seconds(1);

std::vector<std::string> Bodies() {
  std::vector<std::string> bodies = {
      "return 0; }",
      "int s = 0; for (i = 0; i < n; i++) { if (a[i] < 0) continue; "
      "s += a[i]; } return s; }",
      "switch (c) { case 1: case 2: x = 12; break; case 3: x = 3; default: "
      "x = -1; } do { x--; } while (x > 50); }",
      "puts(\"\xC4\xE3\xBA\xC3 <&> \xE4\xBD\xA0\"); }",
  };
  std::string long_body;
  for (int i = 0; i < 200; ++i) {
    long_body += "if (v" + std::to_string(i) + " > limit) { total += v" +
                 std::to_string(i) + "; } else { total -= 1; } ";
  }
  bodies.push_back(long_body + "}");
  return bodies;
}

TEST(LoadTest, EightClientsWithANewConnectionPerRequest) {
  ConversionServer server;
  server.Start("127.0.0.1", 0);
  const ServiceClientFactory factory =
      SoapClientFactory(ServiceAddress{"127.0.0.1", server.Port()});
  const std::vector<std::string> bodies = Bodies();
  std::vector<std::string> expected;
  for (const std::string& body : bodies) {
    expected.push_back(Narrow(DrawDiagram(Widen(body))));
  }

  std::atomic<int> right{0};
  std::atomic<int> wrong{0};
  std::atomic<int> failed{0};
  std::atomic<int> stalled{0};
  std::vector<std::string> first_failure(kClients);
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      ServiceCallState call;
      std::string diagram;
      for (int i = 0; i < kRequestsPerClient; ++i) {
        size_t which = static_cast<size_t>(c + i) % bodies.size();
        auto start = std::chrono::steady_clock::now();
        try {
          ConvertBody(bodies[which], factory, &call, &diagram);
        } catch (const std::exception& e) {
          if (failed++ == 0) first_failure[c] = e.what();
          continue;
        }
        if (std::chrono::steady_clock::now() - start >= kStall) ++stalled;
        if (diagram == expected[which]) {
          ++right;
        } else {
          ++wrong;
        }
      }
      call.Reset();
    });
  }
  for (std::thread& t : clients) t.join();

  EXPECT_EQ(failed.load(), 0) << [&] {
    std::string all;
    for (const std::string& f : first_failure) all += f;
    return all;
  }();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(stalled.load(), 0);
  EXPECT_EQ(right.load(), kClients * kRequestsPerClient);
}

}  // namespace
}  // namespace qvb
