// One accepted connection as the HTTP library reads and writes it, with
// the body's deadline built into every read. Internal to the server:
// conversion_server.cc and the stream's own test include it.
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
  //
  // Bytes are held until kHoldBytes are waiting, a read, or Flush, so that
  // an answer's head leaves in one send with its body. A proxy in front
  // passes a head on to its client at once; were the head to leave alone
  // and this process die before the body, the proxy could neither finish
  // that answer nor try another instance, and the client would get a
  // truncated answer instead of one from a live instance.
  ssize_t write(const char* ptr, size_t size) override;
  // Sends every held byte. Returns false when the peer took nothing for
  // the write limit or went away; the held bytes are dropped either way.
  bool Flush();
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return connection_.fd; }

  ReadFailure Failure() const { return failure_; }

  static constexpr size_t kHoldBytes = 64 * 1024;

 private:
  // Waits for `events` on the socket; false (with failure_ set for reads)
  // when the wait ran out or failed.
  bool WaitFor(short events, bool reading) const;
  // Sends the held bytes followed by `size` bytes at `ptr` and empties the
  // hold; false as for Flush.
  bool SendWithHeld(const char* ptr, size_t size) const;

  AcceptedConnection connection_;
  size_t offset_ = 0;
  // Mutable because the library's is_readable is const and must flush.
  mutable std::string held_;
  Timing timing_;
  mutable ReadFailure failure_ = ReadFailure::kNone;
};

}  // namespace qvb

#endif  // QVB_SERVER_CONNECTION_STREAM_H_
