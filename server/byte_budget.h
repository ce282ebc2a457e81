// A bound on the bytes that requests being converted hold at once. The
// engine's working memory grows with the body, so a few large bodies at
// the same time could take the machine's memory; past the budget, a
// request waits for others to finish instead.
#ifndef QVB_SERVER_BYTE_BUDGET_H_
#define QVB_SERVER_BYTE_BUDGET_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace qvb {

class ByteBudget {
 public:
  explicit ByteBudget(size_t capacity) : capacity_(capacity) {}
  ByteBudget(const ByteBudget&) = delete;
  ByteBudget& operator=(const ByteBudget&) = delete;

  // Takes `bytes` (at most the capacity) from the budget, waiting while
  // others hold so much that it would be exceeded. A request alone always
  // gets through, whatever its size. Thread-safe.
  void Acquire(size_t bytes);
  // As Acquire, but waits at most `wait`; returns false (having taken
  // nothing) when the budget did not free up in time.
  bool TryAcquireFor(size_t bytes, std::chrono::milliseconds wait);
  // As TryAcquireFor, for a caller that already holds `held` (as
  // Acquire(`held`) took it): it also gets through when nothing but its
  // own share is in use, so that it never waits for itself.
  bool TryAcquireBesideFor(size_t held, size_t bytes,
                           std::chrono::milliseconds wait);
  // Takes `bytes` (at most the capacity) at once, even past the capacity:
  // for memory already held, such as an answer waiting for a slow reader,
  // that new work must wait behind. Thread-safe.
  void Charge(size_t bytes);
  // Gives back what Acquire(`bytes`) or Charge(`bytes`) took.
  void Release(size_t bytes);

  size_t InUse() const;

 private:
  size_t Clamp(size_t bytes) const {
    return bytes < capacity_ ? bytes : capacity_;
  }

  const size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  size_t in_use_ = 0;
};

// Holds `bytes` of a budget for its lifetime.
class ByteBudgetLease {
 public:
  ByteBudgetLease(ByteBudget& budget, size_t bytes)
      : budget_(budget), bytes_(bytes) {
    budget_.Acquire(bytes_);
  }
  ~ByteBudgetLease() { budget_.Release(bytes_); }
  ByteBudgetLease(const ByteBudgetLease&) = delete;
  ByteBudgetLease& operator=(const ByteBudgetLease&) = delete;

 private:
  ByteBudget& budget_;
  size_t bytes_;
};

}  // namespace qvb

#endif  // QVB_SERVER_BYTE_BUDGET_H_
