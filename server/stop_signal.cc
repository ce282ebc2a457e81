/*
 * Blocks SIGINT and SIGTERM on construction and restores the earlier mask on destruction; Wait
 * takes one pending signal with sigwait, retrying whenever sigwait returns an error.
 */
#include "server/stop_signal.h"

#include <pthread.h>

#include <cerrno>

namespace qvb {

StopSignal::StopSignal() {
  sigemptyset(&stop_set_);
  sigaddset(&stop_set_, SIGINT);
  sigaddset(&stop_set_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_set_, &previous_);
}

StopSignal::~StopSignal() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

int StopSignal::Wait() {
  int signal_number = 0;
  while (sigwait(&stop_set_, &signal_number) != 0) {
  }
  return signal_number;
}

}  // namespace qvb
