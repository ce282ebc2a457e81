// One TCP connection to a loopback port, driven byte by byte: for tests that
// play a slow or stalling client, or need to know what a server sent and
// whether it closed.
#ifndef QVB_TESTS_SERVER_RAW_CONNECTION_H_
#define QVB_TESTS_SERVER_RAW_CONNECTION_H_

#include <chrono>
#include <string>
#include <string_view>

namespace qvb::testing {

class RawConnection {
 public:
  // Connects to 127.0.0.1:`port`; Connected() tells whether it worked.
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // Sends all of `bytes`; false when the connection is gone.
  bool Send(std::string_view bytes);
  // Reads until `text` has arrived, the peer has closed, or `limit` has
  // passed; returns everything read on the connection so far.
  std::string ReadUntil(std::string_view text, std::chrono::milliseconds limit);
  // Reads until the peer closes or `limit` passes; returns everything read.
  std::string ReadToEnd(std::chrono::milliseconds limit);
  // True when the peer has sent nothing since the last read and has not
  // closed the connection. Does not wait.
  bool QuietAndOpen();

 private:
  // Reads what is there, waiting up to `wait`; false at the end of input.
  bool ReadSome(std::chrono::milliseconds wait);

  int fd_ = -1;
  bool closed_ = false;
  std::string received_;
};

// Whether a connection to 127.0.0.1:`port` is refused now.
bool ConnectionRefused(int port);

}  // namespace qvb::testing

#endif  // QVB_TESTS_SERVER_RAW_CONNECTION_H_
