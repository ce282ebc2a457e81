// The timeout poll() takes for a wait on a deadline.
#ifndef QVB_SERVER_POLL_TIMEOUT_H_
#define QVB_SERVER_POLL_TIMEOUT_H_

#include <chrono>

namespace qvb {

// `wait` in whole milliseconds, rounded up so that a poll never wakes
// before the deadline it waits for; 0 for a deadline passed, at most a day
// (a longer wait wakes once a day, finds its deadline still ahead and
// waits again).
int PollTimeout(std::chrono::nanoseconds wait);

}  // namespace qvb

#endif  // QVB_SERVER_POLL_TIMEOUT_H_
