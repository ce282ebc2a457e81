// The door of the conversion server: listens, accepts, and waits for each
// connection's header section on one thread of its own, so that a client
// sending its headers slowly holds no worker. A connection goes on to the
// workers once its header section is complete; one whose header section
// is not complete by the header deadline, or grows too large, gets its
// refusal here and is closed.
#ifndef QVB_SERVER_CONNECTION_ACCEPTOR_H_
#define QVB_SERVER_CONNECTION_ACCEPTOR_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/request_log.h"

namespace qvb {

// A connection whose header section has arrived. The receiver owns `fd`
// and gives it back with ConnectionAcceptor::Close.
struct AcceptedConnection {
  int fd = -1;
  // Every byte read so far: the header section and maybe the start of the
  // body.
  std::string received;
  std::string remote_ip;
  int remote_port = 0;
  std::string local_ip;
  int local_port = 0;
  std::chrono::steady_clock::time_point accepted_at;
};

class ConnectionAcceptor {
 public:
  // At most this many connections are open at once (waiting for headers,
  // queued or being served); further ones wait in the system's backlog.
  // Each holds a descriptor and up to kMaxHeaderBytes of buffer; half the
  // usual limit of 1024 open files leaves the rest to the log, the sources
  // and whatever else the process opens.
  static constexpr int kMaxOpenConnections = 512;
  // A header section larger than this gets 431.
  static constexpr size_t kMaxHeaderBytes = 64 * 1024;

  // Called on the acceptor's thread; must not block.
  using ReadyHandler = std::function<void(AcceptedConnection)>;

  ConnectionAcceptor() = default;
  // Expects: stopped (Join returned) or never started.
  ~ConnectionAcceptor();
  ConnectionAcceptor(const ConnectionAcceptor&) = delete;
  ConnectionAcceptor& operator=(const ConnectionAcceptor&) = delete;

  // Binds `host`:`port` (0: a free port) and listens with a deep backlog.
  // Throws ServiceError "cannot listen on HOST:PORT: <reason>". Expects:
  // not listening.
  void Listen(const std::string& host, int port);
  // The port bound by Listen.
  int Port() const { return port_; }

  // Starts accepting on a thread of its own: each connection whose header
  // section is complete within `header_deadline` of its accept goes to
  // `ready`; the others get 408 or 431 and are closed, each reported to
  // `observer` (may be null). Expects: Listen succeeded.
  void Start(std::chrono::milliseconds header_deadline, ReadyHandler ready,
             RequestObserver* observer);

  // Ends a connection handed to the ready handler once its answer is
  // written: shuts it for writing at once, and closes it when the client
  // has closed its side too (at most a few seconds later). Thread-safe.
  void Close(int fd);

  // Takes the connections the system has already completed, stops
  // listening, and returns; new connections are refused from then on.
  void StopAccepting();
  // After StopAccepting: waits until no connection waits for its header
  // section (each was handed on or refused).
  void WaitForHeaders();
  // Stops accepting if that was not done, waits until every connection is
  // closed (those handed on must have been given to Close), and ends the
  // thread.
  void Join();

 private:
  struct Pending;
  void Run();
  void AcceptAll(std::vector<Pending>& pending);
  // Reads what `p` has sent; true when `p` is done here (handed on,
  // refused or gone).
  bool ReadFrom(Pending& p);
  void Refuse(Pending& p, int status, const std::string& reason);
  void Wake();

  int listen_fd_ = -1;
  int wake_fd_ = -1;
  int port_ = 0;
  std::string where_;
  std::chrono::milliseconds header_deadline_{0};
  ReadyHandler ready_;
  RequestObserver* observer_ = nullptr;
  std::atomic<int> open_{0};
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> finish_requested_{false};
  // Accepting stays paused until then after the system ran out of
  // descriptors or memory.
  std::chrono::steady_clock::time_point paused_until_;
  std::mutex mutex_;
  std::condition_variable listening_ended_;
  std::condition_variable headers_done_;
  // Guarded by mutex_:
  bool listening_ = false;
  bool running_ = false;
  int waiting_ = 0;           // connections waiting for their headers
  std::vector<int> closing_;  // given to Close, not yet lingering
  std::thread thread_;
};

}  // namespace qvb

#endif  // QVB_SERVER_CONNECTION_ACCEPTOR_H_
