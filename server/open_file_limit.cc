#include "server/open_file_limit.h"

#include <sys/resource.h>

#include <algorithm>
#include <climits>

namespace qvb {

int RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // A hard limit of "unlimited" cannot be the soft one on Linux (it is
    // capped by fs.nr_open); the soft limit then stays where it was.
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > INT_MAX) {
    return INT_MAX;
  }
  return static_cast<int>(limit.rlim_cur);
}

int ConnectionCapacity(int open_file_limit) {
  return std::max(1, open_file_limit - kReservedDescriptors);
}

}  // namespace qvb
