/*
 * Names a time limit: 5000 ms as "5 s", 1500 ms as "1500 ms".
 */
#include "server/duration_text.h"

namespace qvb {

std::string DurationText(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) {
    return std::to_string(limit.count() / 1000) + " s";
  }
  return std::to_string(limit.count()) + " ms";
}

}  // namespace qvb
