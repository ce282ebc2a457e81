/*
 * Runs a child program for end-to-end tests. RunProcess feeds input from a temporary file,
 * collects standard output and error in two more, waits, then reads them back; RunningProcess
 * leaves the child running with standard input and output on /dev/null and standard error on a
 * pipe read line by line against a deadline. Both start the child through Spawn, and
 * RunningProcess kills and reaps it on destruction unless Wait already reaped it.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace qvb {
namespace {

pid_t Spawn(const std::vector<std::string>& args,
            const std::map<std::string, std::optional<std::string>>& env,
            int in_fd, int out_fd, int err_fd) {
  // The parent returns at once with the child's pid; only the child goes on to rewire descriptors
  // 0 to 2 and edit its own environment.
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::dup2(in_fd, 0);
  ::dup2(out_fd, 1);
  ::dup2(err_fd, 2);
  for (const auto& [name, value] : env) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  // execv needs a null-terminated array; if it returns, the child leaves with _exit(127).
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

int ExitCode(int status) {
  // A child killed by a signal has no exit status, so -1 is returned.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAllFrom(int fd) {
  std::string s;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, n);
  return s;
}

}  // namespace

ProcessResult RunProcess(
    const std::vector<std::string>& args,
    const std::map<std::string, std::optional<std::string>>& env,
    const std::string& input) {
  // Files rather than pipes, so that neither side can block the other.
  char in_name[] = "/tmp/qvb-in-XXXXXX";
  char out_name[] = "/tmp/qvb-out-XXXXXX";
  char err_name[] = "/tmp/qvb-err-XXXXXX";
  // mkstemp fills in the XXXXXX in place, which keeps the real names for unlink below.
  int in_fd = ::mkstemp(in_name);
  int out_fd = ::mkstemp(out_name);
  int err_fd = ::mkstemp(err_name);
  // The input is written and rewound before the child starts; a short write aborts.
  if (::write(in_fd, input.data(), input.size()) !=
      static_cast<ssize_t>(input.size())) {
    std::abort();
  }
  ::lseek(in_fd, 0, SEEK_SET);
  pid_t pid = Spawn(args, env, in_fd, out_fd, err_fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ProcessResult r;
  r.exit_code = ExitCode(status);
  ::lseek(out_fd, 0, SEEK_SET);
  ::lseek(err_fd, 0, SEEK_SET);
  // The child's writes moved the shared offsets to the end, hence the rewinds above.
  r.out = ReadAllFrom(out_fd);
  r.err = ReadAllFrom(err_fd);
  for (int fd : {in_fd, out_fd, err_fd}) ::close(fd);
  for (const char* name : {in_name, out_name, err_name}) ::unlink(name);
  return r;
}

RunningProcess::RunningProcess(
    const std::vector<std::string>& args,
    const std::map<std::string, std::optional<std::string>>& env) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) std::abort();
  int null_fd = ::open("/dev/null", O_RDWR);
  // The parent closes its copy of the write end so that read sees end of file once the child
  // exits.
  pid_ = Spawn(args, env, null_fd, null_fd, pipe_fds[1]);
  ::close(null_fd);
  ::close(pipe_fds[1]);
  err_fd_ = pipe_fds[0];
}

RunningProcess::~RunningProcess() {
  // reaped_ is set only by Wait.
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (err_fd_ >= 0) ::close(err_fd_);
}

std::optional<std::string> RunningProcess::ReadErrLine(int timeout_ms) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Bytes after the first LF stay in pending_: "a\nb" returns "a" and keeps "b".
    size_t lf = pending_.find('\n');
    if (lf != std::string::npos) {
      std::string line = pending_.substr(0, lf);
      pending_.erase(0, lf + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is recomputed each round, so timeout_ms bounds the whole call.
    if (left.count() <= 0) return std::nullopt;
    pollfd p{err_fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char buf[4096];
    ssize_t n = ::read(err_fd_, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    pending_.append(buf, n);
  }
}

void RunningProcess::Signal(int signal_number) { ::kill(pid_, signal_number); }

std::optional<int> RunningProcess::Wait(int timeout_ms) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Checks with WNOHANG every 20 ms rather than blocking.
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      return ExitCode(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

}  // namespace qvb
