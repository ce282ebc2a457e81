// libFuzzer's entry to the scan target (fuzz_scan).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "fuzz/scan_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qvb::RunFuzzCheck(qvb::CheckScanFile, data, size);
}
