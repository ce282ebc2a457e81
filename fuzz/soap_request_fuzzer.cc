// libFuzzer's entry to the soap_request target (fuzz_soap_request).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "fuzz/soap_request_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qvb::RunFuzzCheck(qvb::CheckReadRequest, data, size);
}
