// libFuzzer's entry to the diagram target (fuzz_diagram).
#include <cstddef>
#include <cstdint>

#include "fuzz/diagram_target.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qvb::RunFuzzCheck(qvb::CheckDrawDiagram, data, size);
}
