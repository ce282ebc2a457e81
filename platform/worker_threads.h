// Threads that share one piece of work, started so that a thread the
// system refuses leaves nothing running behind it.
#ifndef QVB_PLATFORM_WORKER_THREADS_H_
#define QVB_PLATFORM_WORKER_THREADS_H_

#include <functional>
#include <thread>

namespace qvb {

// Starts a thread running the given function; throws std::system_error when
// the system cannot start one.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

// The default ThreadStarter: a plain std::thread.
std::thread StartThread(std::function<void()> body);

// Runs `work` on `count` threads at once (at least 1), the calling thread
// the last of them, and returns once every one has returned. When a thread
// cannot be started, `stop` is called so that the work already begun ends
// soon, the threads started are joined, and Exception "cannot start a
// thread: REASON" is thrown; the calling thread has then run no work.
// `work` must not throw.
void RunOnThreads(int count, const std::function<void()>& work,
                  const std::function<void()>& stop,
                  const ThreadStarter& start = StartThread);

}  // namespace qvb

#endif  // QVB_PLATFORM_WORKER_THREADS_H_
