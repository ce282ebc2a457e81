// libFuzzer's entry to the json_api target (fuzz_json_api).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "fuzz/json_api_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qvb::RunFuzzCheck(qvb::CheckJsonApi, data, size);
}
