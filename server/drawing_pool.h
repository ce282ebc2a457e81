// The threads that answer requests: one per core by default, each taking a
// whole request (its body in) at a time. Reading, waiting and writing
// happen elsewhere (http_session.h), so a pool this small is never held by
// a slow client, only by conversions.
#ifndef QVB_SERVER_DRAWING_POOL_H_
#define QVB_SERVER_DRAWING_POOL_H_

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/worker_threads.h"

namespace qvb {

class DrawingPool {
 public:
  // Starts `threads` threads (at least 1) through `start`. Throws the
  // std::system_error of a thread that could not be started, after the
  // ones already started have ended.
  DrawingPool(int threads, const ThreadStarter& start);
  // Runs every task already posted, then joins the threads.
  ~DrawingPool();
  DrawingPool(const DrawingPool&) = delete;
  DrawingPool& operator=(const DrawingPool&) = delete;

  // Queues `task` for the next free thread. Thread-safe. A task must not
  // throw.
  void Post(std::function<void()> task);

  // How long work posted now would at least wait for a thread: zero while
  // a thread is free; while every thread is busy, the time since one of
  // them last began a task. Thread-safe.
  std::chrono::steady_clock::duration BusyFor() const;

 private:
  void Run();
  void Finish();

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;           // guarded by mutex_
  bool finishing_ = false;                            // guarded by mutex_
  int size_ = 0;                                      // guarded by mutex_
  int busy_ = 0;                                      // guarded by mutex_
  std::chrono::steady_clock::time_point last_begun_;  // guarded by mutex_
  std::vector<std::thread> threads_;
};

// One per core, at least 1: the pool's default size.
int DefaultThreads();

}  // namespace qvb

#endif  // QVB_SERVER_DRAWING_POOL_H_
