#pragma once
// CFixedPool<Size>: blocks of one size for the objects a build makes by the
// hundred thousand (instructions, operand references, literal constants),
// cheaper to take and give back than the general heap.
//
// Each thread keeps a cache of free blocks per size, so that taking and
// giving back a block is a few instructions with no lock. Behind the caches a
// depot shared by all threads (under a lock) holds the blocks caches gave
// back, in batches, and carves new blocks from slabs it takes from the global
// allocator. A block may be given back on any thread, not only the one that
// took it. A cache that grows past its limit gives half of it to the depot;
// when a thread ends, its caches go back to the depot whole. Slabs are kept
// for the life of the process (the depot is never destroyed, so objects
// destroyed during the program's exit still find it).
//
// In sanitizer and fuzz builds the pool is compiled out: Allocate and Free
// forward to the global allocator, so that the sanitizers still see every
// use after free, double free and leak of a pooled class's objects.
//
// A class uses the pool through class-specific allocation functions that call
// New and Delete below with the size the new or delete expression passes:
// only the exact block size is pooled, so that a derived class of another
// size goes to the global allocator (arrays do anyway: the class declares no
// operator new[]).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>

#include "platform/Prefetch.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
#define RK_FIXED_POOL_ENABLED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(hwaddress_sanitizer)
#define RK_FIXED_POOL_ENABLED 0
#endif
#endif
#ifndef RK_FIXED_POOL_ENABLED
#define RK_FIXED_POOL_ENABLED 1
#endif

// Gives a block back to the global allocator, with its size where the
// compiler offers sized deallocation (clang before 19 does not by default).
inline void FixedPoolGlobalDelete(void* block, [[maybe_unused]] std::size_t size) noexcept {
#if defined(__cpp_sized_deallocation)
  ::operator delete(block, size);
#else
  ::operator delete(block);
#endif
}

// The free blocks one thread keeps for one block size: a list linked through
// each block's first word. Constant-initialised and trivially destructible,
// so that reaching it costs no initialisation check.
struct CFixedPoolCache {
  enum State : std::uint8_t { kUnregistered = 0, kLive = 1, kEnded = 2 };
  void* head = nullptr;
  // Blocks carved from a slab for this cache and not yet handed out: taken
  // by bumping, without linking them into the list first.
  char* carve = nullptr;
  char* carveEnd = nullptr;
  // How many more blocks the cache takes before it gives half of them back;
  // 0 while it is not live, which sends every Free to the slow path.
  std::uint32_t room = 0;
  State state = kUnregistered;
};

// The part of a pool that all threads share. Its slow paths live in the source.
class CFixedPoolDepot {
 public:
  // Blocks a cache takes from or gives back to the depot at once; a cache
  // holds at most twice as many.
  static constexpr std::uint32_t kBatch = 128;
  static constexpr std::uint32_t kCacheLimit = 2 * kBatch;

  constexpr explicit CFixedPoolDepot(std::size_t blockSize) noexcept : m_nBlockSize(blockSize) {}
  CFixedPoolDepot(const CFixedPoolDepot&) = delete;
  CFixedPoolDepot& operator=(const CFixedPoolDepot&) = delete;

  // An empty cache with nothing left to carve: fills it with a batch (or a
  // range to carve) and returns one more block.
  void* Refill(CFixedPoolCache& cache);
  // A full or not yet live cache: makes room (or gives the block straight to
  // the depot once the thread's caches are gone).
  void Give(CFixedPoolCache& cache, void* block) noexcept;
  // Takes back every block of a cache (its thread ends).
  void TakeBackAll(CFixedPoolCache& cache) noexcept;

  // Free blocks the depot holds, outside every thread's cache.
  std::size_t GetFreeCount();
  std::size_t GetBlockSize() const { return m_nBlockSize; }

 private:
  void* TakeOneLocked();
  void NewSlabLocked();
  bool Register(CFixedPoolCache& cache) noexcept;

  std::mutex m_lock;
  const std::size_t m_nBlockSize;
  // Full batches given back by caches, linked through each batch's first
  // block's second word; each batch is a list of kBatch blocks.
  void* m_pBatches = nullptr;
  std::size_t m_nBatches = 0;
  // Single blocks (from ended caches and threads without a cache).
  void* m_pLoose = nullptr;
  std::size_t m_nLoose = 0;
  // The part of the newest slab not yet carved into blocks.
  char* m_pCarve = nullptr;
  char* m_pCarveEnd = nullptr;
  // Every slab, linked through its first word, kept for the process's life.
  void* m_pSlabs = nullptr;
};

template <std::size_t Size>
class CFixedPool {
  static_assert(Size >= 2 * sizeof(void*) && Size % alignof(void*) == 0,
                "a pooled block holds two pointers and keeps pointer alignment");

 public:
  static constexpr std::size_t kBlockSize = Size;

  // Whether this build pools at all (false in sanitizer and fuzz builds).
  static constexpr bool IsPooled() { return RK_FIXED_POOL_ENABLED != 0; }

  // A block of Size bytes; throws std::bad_alloc as operator new does.
  static void* Allocate() {
#if RK_FIXED_POOL_ENABLED
    CFixedPoolCache& cache = t_cache;
    if (void* block = cache.head) [[likely]] {
      void* next = *static_cast<void**>(block);
      cache.head = next;
      ++cache.room;
      // The next block was given back long ago and has left the caches: it
      // is fetched now, so that the next Allocate (reading its link) and the
      // constructor that fills it do not wait for memory.
      PrefetchBlock(next);
      return block;
    }
    if (cache.carve != cache.carveEnd) {
      void* block = cache.carve;
      cache.carve += Size;
      return block;
    }
    return s_depot.Refill(cache);
#else
    return ::operator new(Size);
#endif
  }

  // Gives back a block of Allocate (null is ignored).
  static void Free(void* block) noexcept {
    if (block == nullptr) return;
#if RK_FIXED_POOL_ENABLED
    CFixedPoolCache& cache = t_cache;
    if (cache.room != 0) [[likely]] {
      *static_cast<void**>(block) = cache.head;
      cache.head = block;
      --cache.room;
      return;
    }
    s_depot.Give(cache, block);
#else
    FixedPoolGlobalDelete(block, Size);
#endif
  }

  // For a class's operator new and operator delete(void*, std::size_t):
  // a pooled block for exactly Size bytes, the global allocator otherwise.
  static void* New(std::size_t size) { return size == Size ? Allocate() : ::operator new(size); }
  static void Delete(void* block, std::size_t size) noexcept {
    if (size == Size)
      Free(block);
    else
      FixedPoolGlobalDelete(block, size);
  }

  // Free blocks the shared depot holds (0 when not pooled).
  static std::size_t GetSharedFreeCount() {
#if RK_FIXED_POOL_ENABLED
    return s_depot.GetFreeCount();
#else
    return 0;
#endif
  }

 private:
#if RK_FIXED_POOL_ENABLED
  // Asks for the cache lines of a block, up to three (the head of a larger
  // object); null at the end of the list is harmless.
  static void PrefetchBlock(const void* block) { PrefetchLines(block, Size < 3 * 64 ? Size : 3 * 64); }
  static inline constinit CFixedPoolDepot s_depot{Size};
  static inline thread_local constinit CFixedPoolCache t_cache{};
#endif
};

// A standard allocator over the pools, for the nodes of node-based
// containers: one object at a time comes from the pool of its size, more
// than one from the global allocator. Stateless, so every two compare equal
// (containers may splice and swap between each other).
template <class T>
class CFixedPoolAllocator {
  static_assert(alignof(T) <= alignof(void*), "pooled blocks keep pointer alignment only");
  static constexpr std::size_t kRounded = (sizeof(T) + alignof(void*) - 1) / alignof(void*) * alignof(void*);
  using Pool = CFixedPool<(kRounded < 2 * sizeof(void*) ? 2 * sizeof(void*) : kRounded)>;

 public:
  using value_type = T;

  CFixedPoolAllocator() noexcept = default;
  template <class U>
  CFixedPoolAllocator(const CFixedPoolAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count == 1) return static_cast<T*>(Pool::Allocate());
    return std::allocator<T>().allocate(count);
  }
  void deallocate(T* block, std::size_t count) noexcept {
    if (count == 1)
      Pool::Free(block);
    else
      std::allocator<T>().deallocate(block, count);
  }

  template <class U>
  bool operator==(const CFixedPoolAllocator<U>&) const noexcept {
    return true;
  }
};
