/*
 * Keeps one counter, in_use_, under a mutex. The acquire methods wait on freed_ until their
 * predicate holds; Release subtracts and wakes every waiter. Requests larger than the capacity are
 * clamped to it.
 */
#include "server/byte_budget.h"

namespace qvb {

void ByteBudget::Acquire(size_t bytes) {
  bytes = Clamp(bytes);
  std::unique_lock<std::mutex> lock(mutex_);
  // With capacity 100 and 70 in use, 40 waits. A request of 300 is clamped to 100 and passes only
  // once in_use_ is 0.
  freed_.wait(lock,
              [&] { return in_use_ == 0 || in_use_ + bytes <= capacity_; });
  in_use_ += bytes;
}

bool ByteBudget::TryAcquireFor(size_t bytes, std::chrono::milliseconds wait) {
  bytes = Clamp(bytes);
  std::unique_lock<std::mutex> lock(mutex_);
  if (!freed_.wait_for(lock, wait, [&] {
        return in_use_ == 0 || in_use_ + bytes <= capacity_;
      })) {
    return false;
  }
  in_use_ += bytes;
  return true;
}

bool ByteBudget::TryAcquireBesideFor(size_t held, size_t bytes,
                                     std::chrono::milliseconds wait) {
  held = Clamp(held);
  bytes = Clamp(bytes);
  std::unique_lock<std::mutex> lock(mutex_);
  if (!freed_.wait_for(lock, wait, [&] {
        return in_use_ <= held || in_use_ + bytes <= capacity_;
      })) {
    return false;
  }
  in_use_ += bytes;
  return true;
}

void ByteBudget::Charge(size_t bytes) {
  bytes = Clamp(bytes);
  std::lock_guard<std::mutex> lock(mutex_);
  in_use_ += bytes;
}

void ByteBudget::Release(size_t bytes) {
  bytes = Clamp(bytes);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    in_use_ -= bytes;
  }
  // Every waiter is woken, since any of them might now fit.
  freed_.notify_all();
}

size_t ByteBudget::InUse() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return in_use_;
}

}  // namespace qvb
