/*
 * Makes a uniquely named folder with mkdtemp under TMPDIR, or /tmp when TMPDIR is unset or empty.
 * It lists the folder for interrupt cleanup and removes it recursively in the destructor.
 */
#include "cli/private_temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "cli/interrupt_cleanup.h"
#include "platform/errors.h"

namespace qvb {

PrivateTempDir::PrivateTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl =
      std::string(base && *base ? base : "/tmp") + "/vons-XXXXXX";
  // Interrupts are held between creating the folder and listing it, so a signal cannot leave it
  // behind unlisted.
  InterruptsHeld held;
  if (::mkdtemp(tmpl.data()) == nullptr) {
    throw IoError("cannot create a temporary folder in",
                  tmpl.substr(0, tmpl.rfind('/')), errno);
  }
  path_ = tmpl + "/";
  ticket_ = ListTemporary(path_, true);
}

PrivateTempDir::~PrivateTempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  UnlistTemporary(ticket_);
}

}  // namespace qvb
