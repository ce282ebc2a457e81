// Work shared by threads: every thread runs it, and a thread the system
// refuses stops and joins the ones started instead of ending the process.
#include "platform/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/errors.h"

namespace qvb {
namespace {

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

TEST(WorkerThreadsTest, EveryThreadRunsTheWorkTheCallerToo) {
  std::atomic<int> runs{0};
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> caller_ran{false};
  RunOnThreads(
      4,
      [&] {
        ++runs;
        if (std::this_thread::get_id() == caller) caller_ran = true;
      },
      [] {});
  EXPECT_EQ(runs.load(), 4);
  EXPECT_TRUE(caller_ran.load());
}

TEST(WorkerThreadsTest, AThreadThatCannotStartStopsAndJoinsTheOthers) {
  // The threads started work until they are stopped: only the stop lets
  // the run end, and the run may not end while they still work.
  std::atomic<bool> stopped{false};
  std::atomic<int> working{0};
  std::atomic<int> ended{0};
  try {
    RunOnThreads(
        4,
        [&] {
          ++working;
          while (!stopped) std::this_thread::yield();
          ++ended;
        },
        [&] { stopped = true; }, Allowing(2));
    FAIL() << "ran without its threads";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(),
                 "cannot start a thread: Resource temporarily unavailable");
  }
  EXPECT_TRUE(stopped.load());
  EXPECT_EQ(ended.load(), working.load());
  EXPECT_LE(working.load(), 2);
}

}  // namespace
}  // namespace qvb
