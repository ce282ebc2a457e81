#include "platform/memory_tuning.h"

#include <malloc.h>

namespace qvb {

void KeepLargeBuffersInProcess() {
  // Setting either value also stops glibc from moving them on its own.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace qvb
