#include "platform/memory_tuning.h"

#include <malloc.h>

#include <cstdlib>

namespace qvb {

void KeepLargeBuffersInProcess() {
  // Setting either value also stops glibc from moving them on its own.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

namespace {

constexpr int kMappedBlockBytes = 128 * 1024;

}  // namespace

void GiveLargeBuffersBack() {
  mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
  mallopt(M_TRIM_THRESHOLD, 1 << 20);
}

void ReturnFreeMemory() {
  // malloc_trim gives back the free pages inside every heap, but not the
  // free space at the top of a thread's own heap, where most small blocks
  // of a conversion were: only freeing a block too large for the fast
  // lists (64 KiB) and too small to be mapped on its own gathers them into
  // that top and cuts it off.
  constexpr size_t kGatheringBlockBytes = 96 * 1024;
  static_assert(kGatheringBlockBytes < kMappedBlockBytes);
  void* volatile block = std::malloc(kGatheringBlockBytes);
  std::free(block);
  malloc_trim(0);
}

}  // namespace qvb
