#include "cli/interrupt_cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace qvb {
namespace {

enum SlotState : int { kFree, kFilling, kFile, kFolder };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

// One per temporary path alive at once: a private folder and an output
// file per worker thread.
constexpr int kSlots = 256;
Slot slots[kSlots];

// A creation of a temporary path and its listing are one step as the
// handler sees them: the handler marks the run as stopping and then waits
// for the creations under way, which held the signals back in their own
// threads; a creation that finds the run stopping makes nothing. Without
// this, another thread could create a file after the handler had looked
// at its slot, and the file would outlive the run.
std::atomic<bool> stopping{false};
std::atomic<int> creating{0};

// A folder's files can be made by any thread while the handler empties
// it; once the folder itself is gone no more can be, so emptying is tried
// again until it is.
constexpr int kFolderTries = 1000;

// Only system calls from here on: the handler may interrupt anything,
// malloc and the standard library's locks included.
void EmptyFolder(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    alignas(8) char buf[4096];
    for (;;) {
      const long got = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        // struct linux_dirent64: inode, offset, record length, type, name.
        unsigned short length;
        std::memcpy(&length, buf + at + 16, sizeof length);
        const char* name = buf + at + 19;
        const bool dot = name[0] == '.' &&
                         (name[1] == '\0' || (name[1] == '.' && name[2] == 0));
        if (!dot) ::unlinkat(fd, name, 0);
        at += length;
      }
    }
    ::close(fd);
  }
}

void RemoveFolder(const char* path) {
  for (int i = 0; i < kFolderTries; ++i) {
    EmptyFolder(path);
    if (::rmdir(path) == 0 || (errno != ENOTEMPTY && errno != EEXIST)) return;
  }
}

void OnInterrupt(int signal_number) {
  const int saved_errno = errno;
  stopping.store(true);
  while (creating.load() != 0) ::syscall(SYS_sched_yield);
  for (Slot& slot : slots) {
    const int state = slot.state.load(std::memory_order_acquire);
    if (state == kFile) ::unlink(slot.path);
    if (state == kFolder) RemoveFolder(slot.path);
  }
  errno = saved_errno;
  // SA_RESETHAND put the default action back: the signal, pending until
  // the handler returns, ends the process as it would have.
  ::raise(signal_number);
}

}  // namespace

void InstallInterruptCleanup() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  action.sa_flags = SA_RESETHAND;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

InterruptsHeld::InterruptsHeld() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  creating.fetch_add(1);
  if (stopping.load()) {
    // The handler is removing what was listed and will end the process:
    // nothing new may be made, and this thread waits for the end.
    creating.fetch_sub(1);
    for (;;) ::pause();
  }
}

InterruptsHeld::~InterruptsHeld() {
  creating.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int ListTemporary(const std::string& path, bool is_folder) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(is_folder ? kFolder : kFile,
                         std::memory_order_release);
    return i;
  }
  return -1;
}

void UnlistTemporary(int ticket) {
  if (ticket >= 0) slots[ticket].state.store(kFree, std::memory_order_release);
}

}  // namespace qvb
