/*
 * Constructors of the failure types; each hands its message to std::runtime_error for what(), and
 * only IoError keeps more, an errno.
 */
#include "platform/errors.h"

#include <cstring>

namespace qvb {

Exception::Exception(const std::string& message)
    : std::runtime_error(message) {}

IoError::IoError(std::string_view op, std::string_view path, int error_number)
    : Exception(std::string(op) + " " + std::string(path) + ": " +
                std::strerror(error_number)),
      error_number_(error_number) {}

// Leaves error_number_ at 0, as no errno is behind such a message.
IoError::IoError(const std::string& message) : Exception(message) {}

SilentStop::SilentStop() : Exception("") {}

ServiceError::ServiceError(const std::string& message) : Exception(message) {}

UsageError::UsageError(const std::string& message) : Exception(message) {}

}  // namespace qvb
