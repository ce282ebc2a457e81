// The fuzz targets: each is a check of one part of the system over one
// input of arbitrary bytes. The libFuzzer executables (fuzz_NAME, built by
// `make fuzz`) and the replay test of the normal suite run the same checks,
// so an input that once failed keeps failing in `make test` until it is
// fixed.
#ifndef QVB_FUZZ_FUZZ_TARGET_H_
#define QVB_FUZZ_FUZZ_TARGET_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qvb {

// Returns "" when every invariant holds for `input`, else a description
// of the first one broken. A check never lets an exception escape: an
// exception where none is allowed is a fault it describes.
using FuzzCheck = std::string (*)(std::string_view input);

struct FuzzTarget {
  // The executable is fuzz_NAME; its findings live in tests/data/fuzz/NAME/.
  std::string_view name;
  FuzzCheck check;
};

// Every target, in a fixed order.
std::span<const FuzzTarget> FuzzTargets();

// The body of LLVMFuzzerTestOneInput: runs `check` and, on a fault, prints
// it to standard error and aborts, so that libFuzzer keeps the input as a
// crash. Returns 0 otherwise.
int RunFuzzCheck(FuzzCheck check, const uint8_t* data, size_t size);

}  // namespace qvb

#endif  // QVB_FUZZ_FUZZ_TARGET_H_
