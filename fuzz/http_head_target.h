// The server's reading of a request head under fuzzing: the bytes a client
// sends first, fed to the parser with the server's limits and checks as a
// connection would feed them, without a socket.
#ifndef QVB_FUZZ_HTTP_HEAD_TARGET_H_
#define QVB_FUZZ_HTTP_HEAD_TARGET_H_

#include <string>
#include <string_view>

namespace qvb {

// Parses `input` as a request head (and what follows as its body), as
// server/request_head.h and the session do. Checks, beyond ending at all:
// - nothing throws;
// - a head the parser gives up on is refused 400 or 431 with a reason;
// - a whole head is taken, or refused 400, 413, 414 or 415 with a reason;
//   one taken has a method, a path within kMaxPathBytes, an encoding the
//   server can undo and a Content-Length within its path's body limit;
// - every refusal, framed as the server sends it, has a status line with
//   its reason phrase and says Connection: close exactly once.
std::string CheckHttpHead(std::string_view input);

}  // namespace qvb

#endif  // QVB_FUZZ_HTTP_HEAD_TARGET_H_
