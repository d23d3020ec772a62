/*
 * Recycles large picture blocks through one process-wide pool, so that a block given back can
 * serve a later request of exactly the same size. TakePictureBlock looks in the pool first and
 * falls back to the allocator, while GivePictureBlock keeps or frees what comes back. The pool's
 * list is read and changed under its mutex, but blocks to be freed are gathered in a local list
 * and freed after the lock is dropped. Under AddressSanitizer a kept block stays poisoned until it
 * is taken or freed.
 */
#include "core_module_stand_in/picture_pool.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZT_ASAN 1
#endif
#endif
#if defined(ZT_ASAN)
#include <sanitizer/asan_interface.h>
#define ZT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ZT_POISON(p, n) ((void)(p), (void)(n))
#define ZT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace zt_core_module {

namespace {

struct KeptBlock {
  uint8_t* data;
  size_t bytes;
  uint64_t givenAt;  // the take count when it came back
};

struct Pool {
  std::mutex lock;
  std::vector<KeptBlock> kept;  // oldest first
  // Sum of the bytes of the entries in kept; whoever adds or removes an entry updates it under the
  // same lock.
  size_t bytes = 0;
  uint64_t takes = 0;
};

Pool& ThePool() {
  // Never destroyed: frames may still go while the process ends.
  static Pool* const pool = new Pool;
  return *pool;
}

// Removes the blocks that have waited too long; the caller frees them.
void DropAgedLocked(Pool& pool, std::vector<KeptBlock>* freed) {
  size_t keep = 0;
  for (size_t i = 0; i < pool.kept.size(); ++i) {
    // Age counts takes, not time: a block given back at take 100 stays at take 356 (256 passed)
    // and is due at 357. Only every 16th take looks, so it may wait up to 15 takes more.
    if (pool.takes - pool.kept[i].givenAt > kPooledPictureAge) {
      pool.bytes -= pool.kept[i].bytes;
      freed->push_back(pool.kept[i]);
    } else {
      pool.kept[keep++] = pool.kept[i];
    }
  }
  pool.kept.resize(keep);
}

void FreeBlocks(const std::vector<KeptBlock>& blocks) {
  for (const KeptBlock& b : blocks) {
    // The memory must be addressable again before the allocator gets it back.
    ZT_UNPOISON(b.data, b.bytes);
    std::free(b.data);
  }
}

}  // namespace

uint8_t* TakePictureBlock(size_t bytes) {
  if (bytes >= kPooledPictureMin) {
    Pool& pool = ThePool();
    std::vector<KeptBlock> freed;
    uint8_t* found = nullptr;
    {
      std::lock_guard<std::mutex> guard(pool.lock);
      ++pool.takes;
      // The newest block of the size: the likeliest still in the caches.
      for (size_t i = pool.kept.size(); i-- > 0;) {
        if (pool.kept[i].bytes == bytes) {
          found = pool.kept[i].data;
          pool.bytes -= bytes;
          pool.kept.erase(pool.kept.begin() + static_cast<ptrdiff_t>(i));
          break;
        }
      }
      if (pool.takes % 16 == 0) {
        freed.reserve(pool.kept.size());
        DropAgedLocked(pool, &freed);
      }
    }
    FreeBlocks(freed);
    if (found) {
      ZT_UNPOISON(found, bytes);
      return found;
    }
  }
  return static_cast<uint8_t*>(std::aligned_alloc(32, bytes));
}

void GivePictureBlock(uint8_t* block, size_t bytes) {
  if (!block) return;
  // A block above the byte bound could never be kept within it and would push out all the others
  // first.
  if (bytes < kPooledPictureMin || bytes > kPooledPictureBytes) {
    std::free(block);
    return;
  }
  Pool& pool = ThePool();
  std::vector<KeptBlock> freed;
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    size_t sameSize = 0;
    for (const KeptBlock& b : pool.kept) sameSize += b.bytes == bytes;
    if (sameSize >= kPooledPerSize) {
      freed.push_back({block, bytes, 0});
    } else {
      // Poisoned before the lock is dropped: from then on another thread may take the block and
      // unpoison it.
      ZT_POISON(block, bytes);
      pool.kept.push_back({block, bytes, pool.takes});
      pool.bytes += bytes;
      // The oldest go first when the bounds are passed.
      size_t drop = 0;
      // With 17 blocks kept, one goes. The new block is last and fits the byte bound alone, so the
      // loop ends before it.
      while (drop < pool.kept.size() &&
             (pool.kept.size() - drop > kPooledPictureCount || pool.bytes > kPooledPictureBytes)) {
        pool.bytes -= pool.kept[drop].bytes;
        freed.push_back(pool.kept[drop]);
        ++drop;
      }
      pool.kept.erase(pool.kept.begin(), pool.kept.begin() + static_cast<ptrdiff_t>(drop));
    }
  }
  FreeBlocks(freed);
}

void PooledPictureCounts(int64_t* blocks, int64_t* bytes) {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> guard(pool.lock);
  if (blocks) *blocks = static_cast<int64_t>(pool.kept.size());
  if (bytes) *bytes = static_cast<int64_t>(pool.bytes);
}

void TrimPicturePool() {
  Pool& pool = ThePool();
  std::vector<KeptBlock> freed;
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    freed.swap(pool.kept);
    pool.bytes = 0;
  }
  FreeBlocks(freed);
}

}  // namespace zt_core_module
