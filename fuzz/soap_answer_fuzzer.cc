// libFuzzer's entry to the soap_answer target (fuzz_soap_answer).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "fuzz/soap_answer_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qvb::RunFuzzCheck(qvb::CheckReadAnswer, data, size);
}
