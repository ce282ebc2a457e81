// How the server's messages name one of its time limits.
#ifndef QVB_SERVER_DURATION_TEXT_H_
#define QVB_SERVER_DURATION_TEXT_H_

#include <chrono>
#include <string>

namespace qvb {

// "5 s" for whole seconds, "250 ms" otherwise (limits shortened in tests).
std::string DurationText(std::chrono::milliseconds limit);

}  // namespace qvb

#endif  // QVB_SERVER_DURATION_TEXT_H_
