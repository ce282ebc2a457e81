/*
 * Runs posted tasks on a fixed set of threads fed from one mutex-guarded queue: Post appends and
 * wakes one thread, Run takes tasks in order and counts the thread busy while each runs, BusyFor
 * reads those counts, and Finish lets the threads empty the queue before joining them.
 */
#include "server/drawing_pool.h"

#include <algorithm>
#include <utility>

namespace qvb {

DrawingPool::DrawingPool(int threads, const ThreadStarter& start) {
  const ThreadStarter& starter = start ? start : ThreadStarter(StartThread);
  try {
    // Starts at least one thread, even for a count of zero or below; if a start throws, Finish
    // joins the threads already running before the error goes on.
    for (int i = 0; i < std::max(1, threads); ++i) {
      threads_.push_back(starter([this] { Run(); }));
    }
  } catch (...) {
    Finish();
    throw;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  size_ = static_cast<int>(threads_.size());
}

DrawingPool::~DrawingPool() { Finish(); }

void DrawingPool::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void DrawingPool::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

void DrawingPool::Run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return finishing_ || !tasks_.empty(); });
      // The queue is empty here only once finishing_ is set, so a thread leaves only after every
      // queued task has been taken.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
      ++busy_;
      last_begun_ = std::chrono::steady_clock::now();
    }
    task();
    task = nullptr;  // what the task held goes before the thread counts free
    std::lock_guard<std::mutex> lock(mutex_);
    --busy_;
  }
}

std::chrono::steady_clock::duration DrawingPool::BusyFor() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // With 4 threads all busy, this is the time since the latest task began; with 3 busy, it is
  // zero.
  if (busy_ < size_) {
    return std::chrono::steady_clock::duration::zero();
  }
  return std::chrono::steady_clock::now() - last_begun_;
}

int DefaultThreads() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace qvb
