/*
 * Prepares a temporary file beside the real target, or uses the target itself for devices, pipes
 * and /dev/ paths. Commit renames the temporary file over the target after copying the old file's
 * permission bits. Temporary files stay listed for interrupt cleanup until Commit, and the
 * destructor unlinks one that was never committed.
 */
#include "cli/replacing_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "cli/interrupt_cleanup.h"
#include "platform/errors.h"

namespace qvb {

ReplacingFile::ReplacingFile(const std::string& target)
    : shown_(target), resolved_(target) {
  struct stat st;
  // /dev/stdout and /dev/fd/N lead to a descriptor of this process: even
  // when that is a regular file, it is the one the caller holds open.
  const bool device_path = target.rfind("/dev/", 0) == 0;
  // A failed stat, as for a target that does not yet exist, falls through to the temporary file.
  if (::stat(target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
      (device_path || !S_ISREG(st.st_mode))) {
    temp_ = target;
    direct_ = true;
    return;
  }
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char real[PATH_MAX];
    // A link is resolved so that the rename replaces the file it leads to and the link itself
    // stays; if realpath fails, the link's own path is used.
    if (::realpath(target.c_str(), real) != nullptr) resolved_ = real;
  }
  const size_t slash = resolved_.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "" : resolved_.substr(0, slash + 1);
  const std::string name =
      slash == std::string::npos ? resolved_ : resolved_.substr(slash + 1);
  for (int attempt = 0;; ++attempt) {
    // Names like dir/.out.pdf.vons-4242-0: the pid keeps processes apart, and attempt steps on
    // EEXIST, giving up at attempt 100.
    temp_ = dir + "." + name + ".vons-" + std::to_string(::getpid()) + "-" +
            std::to_string(attempt);
    InterruptsHeld held;
    // 0666 under the umask: the permissions any new file of the user gets.
    const int fd =
        ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      ticket_ = ListTemporary(temp_, false);
      return;
    }
    if (errno != EEXIST || attempt == 100) {
      const int error = errno;
      temp_.clear();
      throw IoError("cannot create", shown_, error);
    }
  }
}

ReplacingFile::~ReplacingFile() {
  if (!direct_ && !committed_ && !temp_.empty()) ::unlink(temp_.c_str());
  UnlistTemporary(ticket_);
}

void ReplacingFile::Commit() {
  if (direct_) {
    committed_ = true;
    return;
  }
  struct stat st;
  // 07777 keeps the permission, set-id and sticky bits; for a new target the mode from creation
  // under the umask stays.
  if (::stat(resolved_.c_str(), &st) == 0) {
    ::chmod(temp_.c_str(), st.st_mode & 07777);
  }
  if (::rename(temp_.c_str(), resolved_.c_str()) != 0) {
    throw IoError("cannot write", shown_, errno);
  }
  committed_ = true;
  // The ticket is dropped once renamed, as the file is now the target and must survive an
  // interrupt.
  UnlistTemporary(ticket_);
  ticket_ = -1;
}

}  // namespace qvb
