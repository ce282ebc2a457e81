#include "server/drawing_pool.h"

#include <algorithm>
#include <utility>

namespace qvb {

std::thread StartThread(std::function<void()> body) {
  return std::thread(std::move(body));
}

DrawingPool::DrawingPool(int threads, const ThreadStarter& start) {
  const ThreadStarter& starter = start ? start : ThreadStarter(StartThread);
  try {
    for (int i = 0; i < std::max(1, threads); ++i) {
      threads_.push_back(starter([this] { Run(); }));
    }
  } catch (...) {
    Finish();
    throw;
  }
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
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

int DefaultThreads() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace qvb
