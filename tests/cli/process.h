// Runs the real `vons` binary as a child process, for end-to-end tests.
#ifndef QVB_TESTS_CLI_PROCESS_H_
#define QVB_TESTS_CLI_PROCESS_H_

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qvb {

struct ProcessResult {
  int exit_code = -1;  // -1 when killed by a signal
  std::string out;
  std::string err;
};

// Runs `args` (args[0] is the program path) with the environment of the
// test changed by `env` (a value of nullopt removes the variable), feeding
// `input` to its standard input, and waits for it.
ProcessResult RunProcess(
    const std::vector<std::string>& args,
    const std::map<std::string, std::optional<std::string>>& env = {},
    const std::string& input = "");

// A child left running, its standard error readable line by line.
class RunningProcess {
 public:
  RunningProcess(const std::vector<std::string>& args,
                 const std::map<std::string, std::optional<std::string>>& env);
  ~RunningProcess();
  // The next line of its standard error, without the LF; nullopt at the end
  // or after `timeout_ms`.
  std::optional<std::string> ReadErrLine(int timeout_ms);
  void Signal(int signal_number);
  // Waits up to `timeout_ms` for the exit; the exit code, or nullopt.
  std::optional<int> Wait(int timeout_ms);

 private:
  pid_t pid_ = -1;
  int err_fd_ = -1;
  std::string pending_;
  bool reaped_ = false;
};

}  // namespace qvb

#endif  // QVB_TESTS_CLI_PROCESS_H_
