#pragma once
// PrefetchLine: a hint to bring the cache line at an address into the caches
// before it is read or written. Nothing is read and no address faults, so an
// address past the end of an object, of freed memory, or null is fine.
// PrefetchLines: the same for the lines that the first bytes of an object
// starting at the address span.
//
// On x86 the instruction itself is written: GCC drops its prefetch builtin in
// some places where the address was just loaded, and the hint is then lost
// without a word.
#include <cstddef>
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

[[gnu::always_inline]] inline void PrefetchLines(const void* address, std::size_t bytes) noexcept {
  // As addresses: the lines may lie past the end of a smaller object.
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(address);
  for (std::size_t offset = 0; offset < bytes; offset += 64) PrefetchLine(reinterpret_cast<const void*>(at + offset));
}
