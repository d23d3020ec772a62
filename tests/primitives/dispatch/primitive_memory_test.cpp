/*
 * Covers aligned allocation, overlapping moves, clearing, truncation and cache size detection.
 * Allocation goes through replaceable global hooks, which lets a test see the raw pointers. Cache
 * detection reads a synthetic processor while a scope object is alive and keeps its first answer
 * for the whole process, so those tests must reset it around their queries.
 */
#include "primitives/dispatch/primitive_memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <vector>

#include "primitives/dispatch/synthetic_processor.h"

namespace {

void* g_lastRaw = nullptr;
void* g_lastFreed = nullptr;
void* RecordingAlloc(size_t n) { return g_lastRaw = std::malloc(n); }
void RecordingFree(void* p) {
  g_lastFreed = p;
  std::free(p);
}

TEST(PrimitiveMemory, AlignedBlockKeepsItsRawAddress) {
  AllocHook = RecordingAlloc;
  FreeHook = RecordingFree;
  for (int32_t n : {1, 3, 32, 1000}) {
    void* p = AllocAligned32(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    // At least 8 bytes lie between the raw block and the aligned one, enough to hold a 64-bit
    // pointer.
    EXPECT_GE(static_cast<uint8_t*>(p) - static_cast<uint8_t*>(g_lastRaw), 8);
    std::fill_n(static_cast<uint8_t*>(p), n, 0xAB);  // the whole block is usable
    // FreeAligned must pass this raw address to the hook, not the aligned p, because free accepts
    // just what malloc returned.
    void* raw = g_lastRaw;
    FreeAligned(p);
    EXPECT_EQ(g_lastFreed, raw);
  }
  // The hooks are global, so leaving the recording versions in place would affect later tests.
  AllocHook = std::malloc;
  FreeHook = std::free;
  FreeAligned(nullptr);
  EXPECT_EQ(AllocAligned32(0), nullptr);
  EXPECT_EQ(AllocAligned32(-1), nullptr);
}

TEST(PrimitiveMemory, VectorsRefuseBadAndOversizedCounts) {
  EXPECT_EQ(AllocFloatVector(0), nullptr);
  EXPECT_EQ(AllocFloatVector(-5), nullptr);
  // Byte sizes past the 32-bit range are refused instead of wrapping.
  EXPECT_EQ(AllocDoubleVector(std::numeric_limits<int32_t>::max() / 4), nullptr);
  // 2147483647 two-byte values need 4294967294 bytes, beyond what a signed 32-bit size can hold.
  EXPECT_EQ(AllocShortVector(std::numeric_limits<int32_t>::max()), nullptr);
  double* d = AllocDoubleVector(7);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(d) % 32, 0u);
  d[6] = 1.0;
  FreeBuffer(d);
  FreeBuffer(AllocByteVector(1));
}

TEST(PrimitiveMemory, MovesHandleOverlap) {
  std::vector<int32_t> v = {1, 2, 3, 4, 5};
  // The target starts inside the source, so a plain ascending copy would spread the first value
  // and give 1, 1, 1, 1, 5. The next move overlaps the other way, where a descending copy would do
  // the damage.
  EXPECT_EQ(MoveSamples32(&v[0], &v[1], 3), StatusOk);
  EXPECT_EQ(v, (std::vector<int32_t>{1, 1, 2, 3, 5}));
  v = {1, 2, 3, 4, 5};
  EXPECT_EQ(MoveSamples32(&v[1], &v[0], 3), StatusOk);
  EXPECT_EQ(v, (std::vector<int32_t>{2, 3, 4, 4, 5}));
  EXPECT_EQ(MoveSamples32(&v[0], &v[0], 5), StatusOk);
  EXPECT_EQ(v, (std::vector<int32_t>{2, 3, 4, 4, 5}));
  std::vector<int16_t> s = {1, 2, 3, 4};
  EXPECT_EQ(MoveSamples16(&s[0], &s[1], 3), StatusOk);
  EXPECT_EQ(s, (std::vector<int16_t>{1, 1, 2, 3}));
  EXPECT_EQ(MoveSamples32(nullptr, &v[0], 1), StatusNullPointer);
  EXPECT_EQ(MoveSamples16(&s[0], nullptr, 1), StatusNullPointer);
  EXPECT_EQ(MoveSamples32(&v[0], &v[1], 0), StatusBadSize);
  // The refused calls above must leave the data as it was.
  EXPECT_EQ(v, (std::vector<int32_t>{2, 3, 4, 4, 5}));
}

TEST(PrimitiveMemory, ZeroClearsExactlyItsBytes) {
  std::vector<uint8_t> buf(524289 + 64);
  for (int32_t n : {1, 15, 16, 63, 64, 524289}) {
    for (int offset : {1, 3}) {
      std::fill(buf.begin(), buf.end(), 0x5A);
      ASSERT_EQ(ZeroBytes(buf.data() + offset, n), StatusOk);
      for (size_t i = 0; i < buf.size(); ++i) {
        const bool inside = i >= static_cast<size_t>(offset) && i < static_cast<size_t>(offset + n);
        ASSERT_EQ(buf[i], inside ? 0 : 0x5A) << "n " << n << " at " << i;
      }
    }
  }
  EXPECT_EQ(ZeroBytes(buf.data(), 0), StatusBadSize);
  EXPECT_EQ(ZeroBytes(nullptr, 4), StatusNullPointer);
}

TEST(PrimitiveMemory, TruncationTowardZero) {
  EXPECT_EQ(TruncateToInt32(-2.7), -2);
  EXPECT_EQ(TruncateToInt32(2.9999), 2);
  // Values outside the 32-bit range and NaN give INT32_MIN, as the x86 conversion instruction
  // does; a large positive input is not clamped to INT32_MAX.
  EXPECT_EQ(TruncateToInt32(3e9), INT32_MIN);
  EXPECT_EQ(TruncateToInt32(-3e9), INT32_MIN);
  EXPECT_EQ(TruncateToInt32(std::nan("")), INT32_MIN);
}

class LargestCache : public ::testing::Test {
 protected:
  // The detected size is held between calls, so an answer from an earlier test would hide the
  // processor set up here.
  void SetUp() override { ResetLargestCacheSize(); }
  void TearDown() override { ResetLargestCacheSize(); }
};

TEST_F(LargestCache, NullFirstLeavesTheQueryOpen) {
  SyntheticProcessor cpu;
  cpu.SetVendor("GenuineIntel", 2);
  cpu.Set(2, 0, {0x00004D01u, 0, 0, 0});
  ScopedSyntheticProcessor scope(cpu);
  // A null argument must fail without storing an answer, or the valid call after it could not find
  // the 16 MB of descriptor 0x4D.
  EXPECT_EQ(GetLargestCacheSize(nullptr), StatusNullPointer);
  uint32_t size = 0;
  EXPECT_EQ(GetLargestCacheSize(&size), StatusOk);
  EXPECT_EQ(size, 16384u * 1024);
}

TEST_F(LargestCache, DescriptorsPickTheLargestMatch) {
  SyntheticProcessor cpu;
  cpu.SetVendor("GenuineIntel", 2);
  // 0x2C and 0x30 are first-level caches the table does not hold; 0x43 and 0x29 match.
  cpu.Set(2, 0, {0x43002C01u, 0x80000029u, 0x00290030u, 0});
  ScopedSyntheticProcessor scope(cpu);
  // The second register has its top bit set and is skipped, so the 4 MB match comes from the 0x29
  // in the third. It beats the 512 KB of 0x43.
  EXPECT_EQ(CacheSizeFromDescriptors(CacheDescriptorTable), 4096 * 1024);
  // A low byte of 2 instead of 1 makes the whole answer unusable, even though 0x43 is present.
  cpu.Set(2, 0, {0x43002C02u, 0, 0, 0});
  EXPECT_EQ(CacheSizeFromDescriptors(CacheDescriptorTable), -1);
  // With the top bit set in all four registers, no descriptor is left to match.
  cpu.Set(2, 0, {0x80000001u, 0x80000000u, 0x80000000u, 0x80000000u});
  EXPECT_EQ(CacheSizeFromDescriptors(CacheDescriptorTable), -1);
}

// The compact table, which every large copy and fill asks, decoded from the
// published (descriptor, size code) groups: (code >> 4) << ((code & 15) + 18)
// bytes, largest first; it is also the head of the full table.
TEST(CacheDescriptors, CompactTableIsTheSizeCodeTable) {
  struct Group {
    uint8_t code;
    std::vector<uint8_t> descriptors;
  };
  const Group groups[] = {
      {0xC3, {0xEC}},
      {0x93, {0xEB}},
      {0x16, {0x4D}},
      {0x34, {0xEA, 0x4C}},
      {0x15, {0xE4, 0xDE, 0x4B, 0x47}},
      {0x33, {0x4E, 0x4A}},
      {0x14, {0xE3, 0xDD, 0xD8, 0x49, 0x29, 0x46}},
      {0x32, {0x48}},
      {0x13, {0xE2, 0xDC, 0xD7, 0xD2, 0x25, 0x7D, 0x85, 0x45}},
      {0x12, {0xD6, 0xD1, 0x23, 0x87, 0x7C, 0x78, 0x84, 0x44}},
      {0x11, {0xD0, 0x22, 0x7B, 0x80, 0x86, 0x3E, 0x7F, 0x83, 0x43}},
  };
  // Runs on across the groups, so the order of groups and of descriptors within them is checked as
  // well as the content.
  size_t i = 0;
  for (const Group& g : groups) {
    // Code 0xC3 gives 12 << 21, or 24 MB, and code 0x11 gives 1 << 19, or 512 KB.
    const uint32_t size = static_cast<uint32_t>(g.code >> 4) << ((g.code & 15) + 18);
    for (uint8_t d : g.descriptors) {
      SCOPED_TRACE(i);
      EXPECT_EQ(CompactCacheDescriptorTable[i].descriptor, d);
      EXPECT_EQ(CompactCacheDescriptorTable[i].size, size);
      EXPECT_EQ(CacheDescriptorTable[i].descriptor, d);
      EXPECT_EQ(CacheDescriptorTable[i].size, size);
      ++i;
    }
  }
  EXPECT_EQ(i, 43u);
  // A zero descriptor follows the 43 entries and marks the end of the compact table.
  EXPECT_EQ(CompactCacheDescriptorTable[i].descriptor, 0u);
}

TEST_F(LargestCache, Leaf4SkipsInstructionCaches) {
  SyntheticProcessor cpu;
  cpu.SetVendor("GenuineIntel", 4);
  // Packs a cache in the leaf 4 layout, where ways, line size and sets are each stored less one.
  // The size is their product: 16 * 64 * 2048 is 2 MB.
  auto cache = [](uint32_t type, uint32_t ways, uint32_t line, uint32_t sets) -> std::array<uint32_t, 4> {
    return {type, (ways - 1) << 22 | (line - 1), sets - 1, 0};
  };
  cpu.Set(4, 0, cache(1, 8, 64, 64));      // 32 KB data
  cpu.Set(4, 1, cache(2, 16, 64, 16384));  // 16 MB instruction: skipped
  cpu.Set(4, 2, cache(3, 16, 64, 2048));   // 2 MB unified
  ScopedSyntheticProcessor scope(cpu);
  uint32_t size = 0;
  EXPECT_EQ(GetLargestCacheSize(&size), StatusOk);
  EXPECT_EQ(size, 2048u * 1024);
  // The processor now describes a 16 MB unified cache, which a fresh query would report.
  cpu.Set(4, 2, cache(3, 16, 64, 16384));
  EXPECT_EQ(GetLargestCacheSize(&size), StatusOk);
  EXPECT_EQ(size, 2048u * 1024);  // the first answer holds
}

TEST_F(LargestCache, UnavailableAndUnknown) {
  SyntheticProcessor cpu;
  cpu.SetVendor("AuthenticAMD", 16);
  {
    ScopedSyntheticProcessor scope(cpu);
    uint32_t size = 7;
    EXPECT_EQ(GetLargestCacheSize(&size), StatusCacheInfoUnavailable);
    // A failed query clears the output, so the caller does not keep the 7.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(GetLargestCacheSize(&size), StatusCacheInfoUnavailable);
  }
  // Without this reset the stored failure would answer for the second processor too. That one
  // supports leaf 4 but lists no cache, which gives a different status.
  ResetLargestCacheSize();
  cpu.SetVendor("GenuineIntel", 4);
  ScopedSyntheticProcessor scope(cpu);
  uint32_t size = 7;
  EXPECT_EQ(GetLargestCacheSize(&size), StatusCacheSizeUnknown);
  EXPECT_EQ(size, 0u);
}

TEST_F(LargestCache, ThisMachineAnswersTheSameTwice) {
  // The different starting values make the final comparison fail unless the calls write their
  // outputs, even when the status is an error.
  uint32_t a = 0, b = 1;
  const PrimitiveStatus first = GetLargestCacheSize(&a);
  EXPECT_EQ(GetLargestCacheSize(&b), first);
  EXPECT_EQ(a, b);
}

}  // namespace
