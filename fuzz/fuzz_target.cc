/*
 * Runs one check over libFuzzer's bytes, seen as characters, and turns any fault it reports into
 * an abort so that libFuzzer keeps the input.
 */
#include "fuzz/fuzz_target.h"

#include <cstdio>
#include <cstdlib>

namespace qvb {

int RunFuzzCheck(FuzzCheck check, const uint8_t* data, size_t size) {
  const std::string fault =
      check(std::string_view(reinterpret_cast<const char*>(data), size));
  if (fault.empty()) return 0;
  std::fprintf(stderr, "\n==== fuzz check failed: %s\n", fault.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace qvb
