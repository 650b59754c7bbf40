#pragma once
// PrefetchLine: a hint to bring the cache line at an address into the caches
// before it is read. Nothing is read and no address faults, so an address past
// the end of an object, or of freed memory, is fine.
//
// On x86 the instruction itself is written: GCC drops its prefetch builtin in
// some places where the address was just loaded, and the hint is then lost
// without a word.
#include <cstdint>

[[gnu::always_inline]] inline void PrefetchLine(const void* address) noexcept {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  asm volatile("prefetcht0 (%0)" : : "r"(address));
#elif defined(__GNUC__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}
