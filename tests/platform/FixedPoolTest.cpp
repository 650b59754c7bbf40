#include "platform/FixedPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// Each test uses a block size of its own, so that what one test leaves in a
// pool's depot does not change what another one sees. In sanitizer builds the
// pool forwards to the global allocator: what holds for both forms is checked
// always, the reuse of blocks only where the pool is compiled in.

namespace {

// Fills a block with a stamp and checks it is still intact: two live blocks
// that overlapped would overwrite each other's stamps.
template <std::size_t Size>
void Stamp(void* block, std::uint64_t stamp) {
  auto* words = static_cast<std::uint64_t*>(block);
  for (std::size_t i = 0; i < Size / sizeof(std::uint64_t); ++i) words[i] = stamp + i;
}

template <std::size_t Size>
bool HasStamp(const void* block, std::uint64_t stamp) {
  const auto* words = static_cast<const std::uint64_t*>(block);
  for (std::size_t i = 0; i < Size / sizeof(std::uint64_t); ++i)
    if (words[i] != stamp + i) return false;
  return true;
}

TEST(FixedPool, LiveBlocksAreDistinctAlignedAndKeepTheirContents) {
  using Pool = CFixedPool<40>;
  // More than a slab holds and more than a thread caches, so that refills
  // from carved slabs and from given-back batches are both crossed.
  constexpr int kCount = 5000;
  std::vector<void*> blocks;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kCount; ++i) {
      void* block = Pool::Allocate();
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(void*), 0u);
      Stamp<40>(block, static_cast<std::uint64_t>(i) * 100);
      blocks.push_back(block);
    }
    std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    for (int i = 0; i < kCount; ++i) EXPECT_TRUE(HasStamp<40>(blocks[i], static_cast<std::uint64_t>(i) * 100)) << i;
    // Given back out of order: every second one first, then the others.
    for (int i = 0; i < kCount; i += 2) Pool::Free(blocks[i]);
    for (int i = 1; i < kCount; i += 2) Pool::Free(blocks[i]);
    blocks.clear();
  }
  Pool::Free(nullptr);  // ignored, as delete of a null pointer
}

TEST(FixedPool, FreedBlocksAreTakenAgainByTheSameThread) {
  using Pool = CFixedPool<56>;
  void* first = Pool::Allocate();
  void* second = Pool::Allocate();
  EXPECT_NE(first, second);
  Pool::Free(first);
  void* again = Pool::Allocate();
  if constexpr (Pool::IsPooled()) {
    EXPECT_EQ(again, first);
  }
  Pool::Free(again);
  Pool::Free(second);
}

TEST(FixedPool, OnlyTheExactSizeIsPooled) {
  using Pool = CFixedPool<64>;
  void* pooled = Pool::New(64);
  void* larger = Pool::New(96);  // a derived class of another size
  Stamp<96>(larger, 7);
  Pool::Delete(larger, 96);
  Pool::Delete(pooled, 64);
  if constexpr (Pool::IsPooled()) {
    // The pooled block comes back; the other one never enters the pool.
    EXPECT_EQ(Pool::Allocate(), pooled);
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i) blocks.push_back(Pool::Allocate());
    EXPECT_EQ(std::find(blocks.begin(), blocks.end(), larger), blocks.end());
    for (void* block : blocks) Pool::Free(block);
    Pool::Free(pooled);
  }
}

TEST(FixedPool, BlocksFreedOnAnotherThreadComeBackToTheDepot) {
  using Pool = CFixedPool<72>;
  constexpr std::size_t kCount = 1000;  // more than a cache holds
  std::vector<void*> blocks;
  std::thread maker([&] {
    for (std::size_t i = 0; i < kCount; ++i) {
      blocks.push_back(Pool::Allocate());
      Stamp<72>(blocks.back(), i);
    }
  });
  maker.join();
  const std::size_t before = Pool::GetSharedFreeCount();
  std::thread freer([&] {
    for (std::size_t i = 0; i < kCount; ++i) {
      EXPECT_TRUE(HasStamp<72>(blocks[i], i));
      Pool::Free(blocks[i]);
    }
  });
  freer.join();
  if constexpr (Pool::IsPooled()) {
    // Part went back in batches while the freeing thread ran, the rest with
    // its cache when it ended: none is lost.
    EXPECT_EQ(Pool::GetSharedFreeCount(), before + kCount);
    // This thread takes them again before the pool carves new ones.
    std::set<void*> taken;
    std::vector<void*> again;
    for (std::size_t i = 0; i < before + kCount; ++i) {
      again.push_back(Pool::Allocate());
      taken.insert(again.back());
    }
    for (void* block : blocks) EXPECT_EQ(taken.count(block), 1u);
    for (void* block : again) Pool::Free(block);
  }
}

TEST(FixedPool, AThreadThatEndsGivesItsCacheBack) {
  using Pool = CFixedPool<96>;
  constexpr int kCount = 10;  // stays in the thread's cache
  std::vector<void*> blocks;
  const std::size_t before = Pool::GetSharedFreeCount();
  std::thread worker([&] {
    for (int i = 0; i < kCount; ++i) blocks.push_back(Pool::Allocate());
    for (void* block : blocks) Pool::Free(block);
  });
  worker.join();
  if constexpr (Pool::IsPooled()) {
    const std::size_t shared = Pool::GetSharedFreeCount();
    EXPECT_GE(shared, before + kCount);
    // Every block the ended thread held is handed out again before the pool
    // carves new ones.
    std::set<void*> taken;
    std::vector<void*> again;
    for (std::size_t i = 0; i < shared; ++i) {
      again.push_back(Pool::Allocate());
      taken.insert(again.back());
    }
    for (void* block : blocks) EXPECT_EQ(taken.count(block), 1u);
    for (void* block : again) Pool::Free(block);
  }
}

TEST(FixedPool, ManyThreadsTakeAndGiveBackAtOnce) {
  using Pool = CFixedPool<48>;
  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  constexpr int kPerRound = 700;
  // Blocks handed from one thread to another, freed by whoever takes them.
  std::mutex handoffLock;
  std::vector<std::pair<void*, std::uint64_t>> handoff;
  std::atomic<int> damaged{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::pair<void*, std::uint64_t>> mine;
      for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kPerRound; ++i) {
          const std::uint64_t stamp = (static_cast<std::uint64_t>(t) << 40) | (static_cast<std::uint64_t>(round) << 20) |
                                      static_cast<std::uint64_t>(i) << 4;
          void* block = Pool::Allocate();
          Stamp<48>(block, stamp);
          mine.emplace_back(block, stamp);
        }
        std::vector<std::pair<void*, std::uint64_t>> theirs;
        {
          std::lock_guard<std::mutex> guard(handoffLock);
          theirs.swap(handoff);
          handoff.assign(mine.begin() + kPerRound / 2, mine.end());
        }
        mine.resize(kPerRound / 2);
        for (auto& [block, stamp] : mine) {
          if (!HasStamp<48>(block, stamp)) ++damaged;
          Pool::Free(block);
        }
        mine.clear();
        for (auto& [block, stamp] : theirs) {
          if (!HasStamp<48>(block, stamp)) ++damaged;
          Pool::Free(block);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (auto& [block, stamp] : handoff) {
    if (!HasStamp<48>(block, stamp)) ++damaged;
    Pool::Free(block);
  }
  EXPECT_EQ(damaged.load(), 0);
}

}  // namespace
