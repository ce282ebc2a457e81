#include "platform/worker_threads.h"

#include <system_error>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace qvb {

std::thread StartThread(std::function<void()> body) {
  return std::thread(std::move(body));
}

void RunOnThreads(int count, const std::function<void()>& work,
                  const std::function<void()>& stop,
                  const ThreadStarter& start) {
  const ThreadStarter& starter = start ? start : ThreadStarter(StartThread);
  std::vector<std::thread> started;
  // A vector of threads destroyed while one runs ends the process: every
  // way out of here joins them first.
  auto join_all = [&started] {
    for (std::thread& thread : started) {
      if (thread.joinable()) thread.join();
    }
  };
  try {
    started.reserve(count > 1 ? count - 1 : 0);
    for (int i = 1; i < count; ++i) started.push_back(starter(work));
  } catch (const std::system_error& e) {
    stop();
    join_all();
    throw Exception("cannot start a thread: " + e.code().message());
  }
  work();
  join_all();
}

}  // namespace qvb
