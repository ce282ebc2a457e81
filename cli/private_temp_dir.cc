#include "cli/private_temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/errors.h"

namespace qvb {

PrivateTempDir::PrivateTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl =
      std::string(base && *base ? base : "/tmp") + "/vons-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) {
    throw IoError("cannot create a temporary folder in",
                  tmpl.substr(0, tmpl.rfind('/')), errno);
  }
  path_ = tmpl + "/";
}

PrivateTempDir::~PrivateTempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace qvb
