// A program run in the background for a test, its standard output and
// error going to a file. Whatever happens to the test, it does not outlive
// the test: the destructor ends it, and it is killed if the test process
// dies first.
#ifndef QVB_TESTS_DEPLOY_CHILD_PROCESS_H_
#define QVB_TESTS_DEPLOY_CHILD_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qvb::testing {

class ChildProcess {
 public:
  // Starts `args` (args[0] is the program's path) with both output streams
  // appended to `log_path`. Running() tells whether the start worked.
  ChildProcess(const std::vector<std::string>& args, std::string log_path);
  // Sends SIGTERM, waits a few seconds, then SIGKILL, and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running();
  void Signal(int signal_number);
  // Waits up to `limit` for the exit: the exit code, or -signal when a
  // signal ended it; nullopt when it still runs.
  std::optional<int> Wait(std::chrono::milliseconds limit);
  // Everything it has written so far.
  std::string Log() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string log_path_;
};

}  // namespace qvb::testing

#endif  // QVB_TESTS_DEPLOY_CHILD_PROCESS_H_
