// Waiting for the operator to stop a server: SIGINT or SIGTERM. Kept apart
// from the server itself, which knows nothing of signals.
#ifndef QVB_SERVER_STOP_SIGNAL_H_
#define QVB_SERVER_STOP_SIGNAL_H_

#include <signal.h>

namespace qvb {

// Blocks SIGINT and SIGTERM in the calling thread from construction on, so
// that threads started afterwards inherit the block and the signals wait
// for Wait() instead of ending the process. Construct it before starting
// any thread; destruction restores the previous signal mask.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Blocks until SIGINT or SIGTERM arrives; returns its number.
  int Wait();

 private:
  sigset_t stop_set_;
  sigset_t previous_;
};

}  // namespace qvb

#endif  // QVB_SERVER_STOP_SIGNAL_H_
