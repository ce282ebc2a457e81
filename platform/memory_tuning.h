// How the process's allocator treats large buffers.
#ifndef QVB_PLATFORM_MEMORY_TUNING_H_
#define QVB_PLATFORM_MEMORY_TUNING_H_

namespace qvb {

// Every function body costs a handful of buffers of tens or hundreds of
// kilobytes (the XML of the request and the answer, the parsed tree, the
// diagram). By default the allocator hands such buffers back to the system
// as soon as they are freed, so the next body faults the same pages in
// again, and the time of a call grows faster than its size. This keeps
// buffers below 16 MiB on the heap and lets up to 64 MiB of freed heap stay
// with the process. Call it once from main, before other threads start.
void KeepLargeBuffersInProcess();

// For a server, whose threads each hold a large request now and then and
// which must not keep the memory of a burst for ever: buffers from 128 KiB
// on are mapped from the system one by one and given back when freed, and
// a heap keeps at most 1 MiB free at its top. Replaces what
// KeepLargeBuffersInProcess set. Call it before the server's threads start.
void GiveLargeBuffersBack();

// Gives back to the system what the heaps hold free, the calling thread's
// in full; takes a few milliseconds after a large conversion. Thread-safe.
void ReturnFreeMemory();

}  // namespace qvb

#endif  // QVB_PLATFORM_MEMORY_TUNING_H_
