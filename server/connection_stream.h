// One accepted connection as the HTTP library reads and writes it, with
// the body's deadline built into every read. Internal to the server:
// only conversion_server.cc includes it.
#ifndef QVB_SERVER_CONNECTION_STREAM_H_
#define QVB_SERVER_CONNECTION_STREAM_H_

#include <httplib.h>

#include <chrono>
#include <string>

#include "server/connection_acceptor.h"

namespace qvb {

// Why the last read gave nothing.
enum class ReadFailure {
  kNone,
  kIdle,      // no byte for the idle limit
  kDeadline,  // the body's deadline passed
  kBroken,    // the peer reset the connection or the system failed
};

class ConnectionStream : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  struct Timing {
    Clock::time_point deadline;       // no waiting for bytes after it
    std::chrono::milliseconds idle;   // longest wait for the next bytes
    std::chrono::milliseconds write;  // longest wait to send more bytes
  };

  // Reads return the bytes `connection` has received first, then what its
  // socket brings. The socket is left open by the destructor.
  ConnectionStream(AcceptedConnection connection, Timing timing);

  bool is_readable() const override;
  bool is_writable() const override;
  // Returns the bytes read (0 at the end of input) or -1 with Failure() set.
  ssize_t read(char* ptr, size_t size) override;
  // Returns `size`, or -1 when the peer took nothing for the write limit or
  // went away. Never raises SIGPIPE.
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return connection_.fd; }

  ReadFailure Failure() const { return failure_; }

 private:
  // Waits for `events` on the socket; false (with failure_ set for reads)
  // when the wait ran out or failed.
  bool WaitFor(short events, bool reading) const;

  AcceptedConnection connection_;
  size_t offset_ = 0;
  Timing timing_;
  mutable ReadFailure failure_ = ReadFailure::kNone;
};

}  // namespace qvb

#endif  // QVB_SERVER_CONNECTION_STREAM_H_
