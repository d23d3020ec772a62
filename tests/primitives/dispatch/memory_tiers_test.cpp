/*
 * Runs the move and zero routines of the six tiers through one table of function pointers and
 * compares whole buffers with a reference, so a stray write outside the target shows up as well as
 * a wrong byte inside it. Moves are judged against memmove, and clears against a known fill
 * pattern.
 */
#include "primitives/tiers/dispatch/memory_tiers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/dispatch/synthetic_processor.h"

namespace {

struct MemoryTier {
  int tier;
  PrimitiveStatus (*move32)(const void*, void*, int32_t);
  PrimitiveStatus (*move16)(const void*, void*, int32_t);
  PrimitiveStatus (*zero)(void*, int32_t);
};

const MemoryTier kTiers[] = {
    {0, MoveSamples32, MoveSamples16, ZeroBytes},          {1, MoveSamples32_T1, MoveSamples16_T1, ZeroBytes_T1},
    {2, MoveSamples32_T2, MoveSamples16_T2, ZeroBytes_T2}, {3, MoveSamples32_T3, MoveSamples16_T3, ZeroBytes_T3},
    {4, MoveSamples32_T4, MoveSamples16_T4, ZeroBytes_T4}, {5, MoveSamples32_T5, MoveSamples16_T5, ZeroBytes_T5},
};

TEST(MemoryTiers, MovesMatchAnOverlapSafeReferenceInEveryTier) {
  std::mt19937 rng(21);
  std::vector<uint8_t> base(4096), work(4096), want(4096);
  for (auto& b : base) b = static_cast<uint8_t>(rng());
  for (const MemoryTier& t : kTiers) {
    for (int round = 0; round < 400; ++round) {
      // The first 200 rounds use 1 to 40 samples and the rest up to 700. At most 2800 bytes are
      // moved, so the offset ranges below stay positive.
      const int32_t n = 1 + static_cast<int32_t>(rng() % (round < 200 ? 40 : 700));
      const bool wide = rng() & 1;
      const size_t bytes = static_cast<size_t>(n) * (wide ? 4 : 2);
      // The two offsets are independent byte positions, so ranges may overlap in either direction
      // and start at odd addresses.
      const size_t src = rng() % (4096 - bytes), dst = rng() % (4096 - bytes);
      want = base;
      std::memmove(want.data() + dst, want.data() + src, bytes);
      work = base;
      ASSERT_EQ((wide ? t.move32 : t.move16)(work.data() + src, work.data() + dst, n), StatusOk);
      ASSERT_EQ(work, want) << "tier " << t.tier << " n " << n << " from " << src << " to " << dst;
    }
    EXPECT_EQ(t.move32(nullptr, work.data(), 1), StatusNullPointer);
    EXPECT_EQ(t.move16(work.data(), work.data() + 2, 0), StatusBadSize);
  }
}

// Clears at odd addresses; with a synthetic processor naming a 512 KB cache the
// largest clears take the streaming path, with another vendor the cached one.
TEST(MemoryTiers, ZeroClearsExactlyItsBytesOnBothPaths) {
  SyntheticProcessor intel;
  intel.SetVendor("GenuineIntel", 2);
  // The low byte 01 is the count that leaf 2 reports and 0x22 is the descriptor for a 512 KB
  // cache.
  intel.Set(2, 0, {0x00002201u, 0, 0, 0});
  SyntheticProcessor other;
  other.SetVendor("AuthenticAMD", 2);
  std::vector<uint8_t> buf(600000 + 64);
  for (SyntheticProcessor* cpu : {&intel, &other}) {
    ScopedSyntheticProcessor scope(*cpu);
    for (const MemoryTier& t : kTiers) {
      // 524289 is one byte more than 512 KB, so the last two lengths exceed the cache size that
      // the first processor reports.
      for (int32_t n : {1, 3, 7, 8, 9, 15, 16, 17, 63, 64, 65, 200, 524289, 600000}) {
        for (size_t offset : {size_t{0}, size_t{5}, size_t{13}}) {
          std::memset(buf.data(), 0x77, buf.size());
          ASSERT_EQ(t.zero(buf.data() + offset, n), StatusOk);
          for (size_t i = 0; i < buf.size(); ++i) {
            const bool inside = i >= offset && i < offset + static_cast<size_t>(n);
            ASSERT_EQ(buf[i], inside ? 0 : 0x77) << "tier " << t.tier << " n " << n << " at " << i;
          }
        }
      }
      EXPECT_EQ(t.zero(buf.data(), 0), StatusBadSize);
      EXPECT_EQ(t.zero(nullptr, 1), StatusNullPointer);
    }
  }
}

}  // namespace
