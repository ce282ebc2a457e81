// Temporary files and folders must not outlive a run that SIGINT or
// SIGTERM ends. They are listed where a signal handler can reach them
// without allocating or locking, and the handler removes them and then
// lets the signal end the process as it would have.
#ifndef QVB_CLI_INTERRUPT_CLEANUP_H_
#define QVB_CLI_INTERRUPT_CLEANUP_H_

#include <signal.h>

#include <string>

namespace qvb {

// Installs the handler of SIGINT and SIGTERM. Call once, from main, before
// any thread starts. A command that waits for those signals itself (vons
// serve blocks them and takes them with sigwait) never meets the handler.
void InstallInterruptCleanup();

// Holds SIGINT and SIGTERM back in the calling thread while it lives, and
// makes the handler, running in any other thread, wait until it ends: a
// temporary path created and listed under it is either listed before the
// handler looks or never created. Once the handler has begun, constructing
// one blocks the calling thread until the process ends.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Lists `path`, a file or a folder holding only files, to be removed if
// the handler runs. Returns the ticket for UnlistTemporary, or -1 when the
// path was not listed (the list is full, or the path too long); the path
// is then only removed by its owner, as before. Thread-safe.
int ListTemporary(const std::string& path, bool is_folder);

// Takes the path of `ticket` (-1 does nothing) off the list, once its
// owner has removed or kept it. Thread-safe.
void UnlistTemporary(int ticket);

}  // namespace qvb

#endif  // QVB_CLI_INTERRUPT_CLEANUP_H_
