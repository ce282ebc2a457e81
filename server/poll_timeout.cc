/*
 * Converts a wait into poll()'s millisecond timeout, rounding up: 1.2 ms gives 2, and a negative
 * wait gives 0.
 */
#include "server/poll_timeout.h"

#include <algorithm>

namespace qvb {

int PollTimeout(std::chrono::nanoseconds wait) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 24 * 3600 * 1000));
}

}  // namespace qvb
