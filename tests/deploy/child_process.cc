/*
 * Starts a program with fork and execv, reading /dev/null and appending both output streams to a
 * log file. Wait polls waitpid and keeps the first result in status_. Running, Signal and the
 * destructor check status_, so a child that has been reaped is never signalled or waited on again.
 * The destructor sends SIGTERM, allows 10 seconds, then sends SIGKILL.
 */
#include "tests/deploy/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace qvb::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& args,
                           std::string log_path)
    : log_path_(std::move(log_path)) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.data()));
  argv.push_back(nullptr);
  // Taken before the fork so that the child can tell whether the parent died before prctl took
  // effect.
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  // The parent gets the child's pid, or -1 if fork failed, which makes Running false. Only the
  // child, which sees 0, goes on.
  if (pid_ != 0) return;
  // Killed with the test process, should that die without cleaning up.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent already died between fork and prctl, so no death signal would ever come.
  if (::getppid() != parent) ::_exit(127);
  int log = ::open(log_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  int null = ::open("/dev/null", O_RDONLY);
  // Exit code 127 is how a failed open or execv shows up through Wait.
  if (log < 0 || null < 0) ::_exit(127);
  ::dup2(null, 0);
  ::dup2(log, 1);
  ::dup2(log, 2);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0 || status_) return;
  Signal(SIGTERM);
  if (!Wait(std::chrono::seconds(10))) {
    Signal(SIGKILL);
    Wait(std::chrono::seconds(10));
  }
}

bool ChildProcess::Running() {
  return pid_ > 0 && !Wait(std::chrono::milliseconds(0));
}

void ChildProcess::Signal(int signal_number) {
  if (pid_ > 0 && !status_) ::kill(pid_, signal_number);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
  // With no child, or once it has been reaped, the cached result is returned without calling
  // waitpid again.
  if (pid_ <= 0 || status_) return status_;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // An exit code is kept as is; a child killed by SIGKILL gives -9.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      return status_;
    }
    // A limit of 0 polls exactly once, which is what Running relies on.
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string ChildProcess::Log() const {
  std::ifstream in(log_path_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace qvb::testing
