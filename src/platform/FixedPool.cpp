#include "platform/FixedPool.h"

#include <algorithm>

namespace {

// A block's links: the first word chains the blocks of a list, the second
// word of a batch's first block chains the batches.
void*& Next(void* block) { return static_cast<void**>(block)[0]; }
void*& NextBatch(void* block) { return static_cast<void**>(block)[1]; }

// Bytes of a slab, and the slab's own header (its link to the previous slab),
// kept at the allocator's alignment so that blocks keep theirs.
constexpr std::size_t kSlabBytes = 64 * 1024;
constexpr std::size_t kSlabHeader = alignof(std::max_align_t);

// Every live cache of the current thread, given back to its depot when the
// thread ends. Created on a thread's first live cache (which registers its
// destructor with the thread's exit).
class ThreadCaches {
 public:
  static constexpr int kMaxCaches = 16;

  bool Add(CFixedPoolDepot& depot, CFixedPoolCache& cache) noexcept {
    if (m_nCount == kMaxCaches) return false;
    m_entries[m_nCount++] = Entry{&depot, &cache};
    return true;
  }
  ~ThreadCaches();

 private:
  struct Entry {
    CFixedPoolDepot* depot;
    CFixedPoolCache* cache;
  };
  Entry m_entries[kMaxCaches] = {};
  int m_nCount = 0;
};

// Set once the current thread's caches were given back: blocks the thread's
// remaining exit work takes or gives back go through the depot directly.
thread_local constinit bool t_bCachesEnded = false;
thread_local ThreadCaches t_caches;

ThreadCaches::~ThreadCaches() {
  t_bCachesEnded = true;
  for (int i = 0; i < m_nCount; ++i) m_entries[i].depot->TakeBackAll(*m_entries[i].cache);
  m_nCount = 0;
}

}  // namespace

bool CFixedPoolDepot::Register(CFixedPoolCache& cache) noexcept {
  if (!t_bCachesEnded && t_caches.Add(*this, cache)) {
    cache.state = CFixedPoolCache::kLive;
    cache.room = kCacheLimit;
    return true;
  }
  // Without a registered cache the thread uses the depot block by block.
  cache.state = CFixedPoolCache::kEnded;
  cache.room = 0;
  return false;
}

void CFixedPoolDepot::NewSlabLocked() {
  // What is left of the previous slab (less than a block) stays unused.
  const std::size_t bytes = std::max(kSlabBytes, kSlabHeader + 8 * m_nBlockSize);
  char* slab = static_cast<char*>(::operator new(bytes));
  Next(slab) = m_pSlabs;
  m_pSlabs = slab;
  m_pCarve = slab + kSlabHeader;
  m_pCarveEnd = slab + bytes;
}

void* CFixedPoolDepot::TakeOneLocked() {
  if (void* block = m_pLoose) {
    m_pLoose = Next(block);
    --m_nLoose;
    return block;
  }
  if (void* batch = m_pBatches) {
    m_pBatches = NextBatch(batch);
    --m_nBatches;
    m_pLoose = Next(batch);
    m_nLoose = kBatch - 1;
    return batch;
  }
  if (m_pCarveEnd - m_pCarve < static_cast<std::ptrdiff_t>(m_nBlockSize)) NewSlabLocked();
  void* block = m_pCarve;
  m_pCarve += m_nBlockSize;
  return block;
}

void* CFixedPoolDepot::Refill(CFixedPoolCache& cache) {
  if (cache.state == CFixedPoolCache::kUnregistered) Register(cache);
  if (cache.state != CFixedPoolCache::kLive) {
    std::lock_guard<std::mutex> guard(m_lock);
    return TakeOneLocked();
  }
  // The cache is empty: it takes a whole batch when the depot has one, else
  // up to a batch of single blocks, else new blocks carved from a slab.
  void* chain = nullptr;
  std::uint32_t count = 0;
  char* carved = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_pBatches != nullptr) {
      chain = m_pBatches;
      m_pBatches = NextBatch(chain);
      --m_nBatches;
      count = kBatch;
    } else if (m_pLoose != nullptr) {
      chain = m_pLoose;
      void* last = chain;
      count = 1;
      while (count < kBatch && Next(last) != nullptr) {
        last = Next(last);
        ++count;
      }
      m_pLoose = Next(last);
      Next(last) = nullptr;
      m_nLoose -= count;
    } else {
      if (m_pCarveEnd - m_pCarve < static_cast<std::ptrdiff_t>(m_nBlockSize)) NewSlabLocked();
      const std::size_t fit = static_cast<std::size_t>(m_pCarveEnd - m_pCarve) / m_nBlockSize;
      count = static_cast<std::uint32_t>(std::min<std::size_t>(fit, kBatch));
      carved = m_pCarve;
      m_pCarve += count * m_nBlockSize;
    }
  }
  if (carved != nullptr) {
    // The range belongs to this thread alone now: its blocks are handed out
    // by bumping, so that none is written before it is taken.
    cache.carve = carved + m_nBlockSize;
    cache.carveEnd = carved + count * m_nBlockSize;
    return carved;
  }
  cache.head = Next(chain);
  cache.room -= count - 1;
  return chain;
}

void CFixedPoolDepot::Give(CFixedPoolCache& cache, void* block) noexcept {
  if (cache.state == CFixedPoolCache::kUnregistered) Register(cache);
  if (cache.state != CFixedPoolCache::kLive) {
    std::lock_guard<std::mutex> guard(m_lock);
    Next(block) = m_pLoose;
    m_pLoose = block;
    ++m_nLoose;
    return;
  }
  if (cache.room == 0) {
    // Full: the first batch of the cache goes to the depot.
    void* batch = cache.head;
    void* last = batch;
    for (std::uint32_t i = 1; i < kBatch; ++i) last = Next(last);
    cache.head = Next(last);
    Next(last) = nullptr;
    cache.room += kBatch;
    std::lock_guard<std::mutex> guard(m_lock);
    NextBatch(batch) = m_pBatches;
    m_pBatches = batch;
    ++m_nBatches;
  }
  Next(block) = cache.head;
  cache.head = block;
  --cache.room;
}

void CFixedPoolDepot::TakeBackAll(CFixedPoolCache& cache) noexcept {
  // What was left to carve joins the list first.
  for (char* block = cache.carve; block != cache.carveEnd; block += m_nBlockSize) {
    Next(block) = cache.head;
    cache.head = block;
  }
  cache.carve = cache.carveEnd = nullptr;
  void* chain = cache.head;
  cache.head = nullptr;
  cache.room = 0;
  cache.state = CFixedPoolCache::kEnded;
  if (chain == nullptr) return;
  void* last = chain;
  std::size_t count = 1;
  while (Next(last) != nullptr) {
    last = Next(last);
    ++count;
  }
  std::lock_guard<std::mutex> guard(m_lock);
  Next(last) = m_pLoose;
  m_pLoose = chain;
  m_nLoose += count;
}

std::size_t CFixedPoolDepot::GetFreeCount() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_nBatches * kBatch + m_nLoose;
}
