// The failures of the system. Every failure is an exception derived from
// Exception; front ends turn them into what a user sees (the error box, a
// line on stderr with an exit code, a SOAP Fault).
#ifndef QVB_PLATFORM_ERRORS_H_
#define QVB_PLATFORM_ERRORS_H_

#include <stdexcept>
#include <string>
#include <string_view>

namespace qvb {

// The base of every failure of the system. what() is the user's message.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message);
};

// A failed create, open, read, end-of-input test, write or close of a file.
// The message names the operation, the path and the system's reason.
class IoError : public Exception {
 public:
  // `op` is a verb phrase such as "cannot create"; `error_number` an errno.
  IoError(std::string_view op, std::string_view path, int error_number);
  explicit IoError(const std::string& message);

  // The errno of the failure, or 0 when it did not come from one.
  int error_number() const { return error_number_; }

 private:
  int error_number_ = 0;
};

// A stop that shows nothing: the user cancelled a credentials prompt, or
// the reader of standard output went away. Front ends show no message for
// it.
class SilentStop : public Exception {
 public:
  SilentStop();
};

// A failed call of the conversion service: transport, HTTP status, answer.
class ServiceError : public Exception {
 public:
  explicit ServiceError(const std::string& message);
};

// Bad use of a command-line tool (unknown flag, missing argument).
class UsageError : public Exception {
 public:
  explicit UsageError(const std::string& message);
};

}  // namespace qvb

#endif  // QVB_PLATFORM_ERRORS_H_
