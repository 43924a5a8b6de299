#pragma once
// Bytes the process holds on its heap now: what it allocated and has not freed. Unlike the
// resident size this does not move with the allocator's caches, nor, under AddressSanitizer, with
// its quarantine of freed blocks, so a growth in it is memory the program keeps.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count (its interface header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
inline std::size_t heapInUse() { return __sanitizer_get_current_allocated_bytes(); }
#else
#include <malloc.h>
inline std::size_t heapInUse() { return mallinfo2().uordblks; }
#endif
