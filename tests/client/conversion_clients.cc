/*
 * Runs many client threads that convert function bodies at once through one service factory and
 * tallies their answers against the in-process engine. Each body's expected diagram is drawn once,
 * up front, by widening its bytes, drawing and narrowing back, so every answer is compared byte
 * for byte. The threads share atomic counters and a mutex-guarded first failure message. The tally
 * is read only after every thread has joined.
 */
#include "tests/client/conversion_clients.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "client/convert_body.h"
#include "engine/diagram_engine.h"
#include "protocol/byte_units.h"

namespace qvb::testing {
namespace {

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
  // Two hundred if/else statements make a body whose answer is far longer than the others.
  std::string long_body;
  for (int i = 0; i < 200; ++i) {
    long_body += "if (v" + std::to_string(i) + " > limit) { total += v" +
                 std::to_string(i) + "; } else { total -= 1; } ";
  }
  bodies.push_back(long_body + "}");
  return bodies;
}

}  // namespace

ClientTally RunConversionClients(const ServiceClientFactory& factory,
                                 int clients, int per_client,
                                 const std::function<void()>& at_halfway) {
  const std::vector<std::string> bodies = Bodies();
  std::vector<std::string> expected;
  for (const std::string& body : bodies) {
    expected.push_back(Narrow(DrawDiagram(Widen(body))));
  }

  std::atomic<int> done{0};
  std::atomic<int> right{0};
  std::atomic<int> wrong{0};
  std::atomic<int> failed{0};
  std::atomic<int> stalled{0};
  std::mutex mutex;
  std::string first_failure;
  // Integer division: with 4 clients of 25 conversions each, halfway is 50, and the callback fires
  // on the thread whose conversion brings the count of done conversions to 50.
  const int halfway = clients * per_client / 2;
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    // `c` is captured by value because the loop variable moves on. Everything else is captured by
    // reference, which stays valid because every thread is joined before the locals go out of
    // scope.
    threads.emplace_back([&, c] {
      // One call state per thread, reused for each of its conversions and reset after the last.
      ServiceCallState call;
      std::string diagram;
      for (int i = 0; i < per_client; ++i) {
        // Rotating by c + i makes clients start on different bodies: with 5 bodies, client 2 sends
        // body 2 first and body 0 on its fourth call.
        const size_t which = static_cast<size_t>(c + i) % bodies.size();
        const auto start = std::chrono::steady_clock::now();
        try {
          ConvertBody(bodies[which], factory, &call, &diagram);
          ++(diagram == expected[which] ? right : wrong);
        } catch (const std::exception& e) {
          std::lock_guard<std::mutex> lock(mutex);
          // The post-increment under the lock means only the thread that takes `failed` from 0 to
          // 1 writes the message.
          if (failed++ == 0) first_failure = e.what();
        }
        // The timing is taken after the try, so a call that threw slowly also counts as stalled.
        if (std::chrono::steady_clock::now() - start >= kStall) ++stalled;
        // `++done` is atomic, so exactly one thread sees the value equal to halfway.
        if (++done == halfway && at_halfway) at_halfway();
      }
      call.Reset();
    });
  }
  for (std::thread& t : threads) t.join();
  return ClientTally{right.load(), wrong.load(), failed.load(), stalled.load(),
                     first_failure};
}

}  // namespace qvb::testing
