// Copy, fill and decimation in every tier: exact bytes, guard bytes, the
// phase carried across blocks, and streaming copies with a given cache size.
#include "primitives/audio/largest_cache.h"
#include "tests/primitives/audio/audio_test_support.h"

namespace {

// Source offsets 0, 5, 10, 15 meet destination offsets 0, 3, 6, 9, 12, 15, so both equal and
// differing alignments occur for each length.
TEST(CopyFill, CopiesEveryLengthAndAlignmentExactly) {
  std::mt19937 rng(11);
  for (int t = 0; t < 6; ++t) {
    for (int len = 1; len <= 70; ++len) {
      for (int so = 0; so < 16; so += 5) {
        for (int d = 0; d < 16; d += 3) {
          Guarded<uint8_t> src(len, so), dst(len, d);
          for (int i = 0; i < len; ++i) src.set(i, uint8_t(rng()));
          ASSERT_EQ(kCopyBytes[t](src.get(), dst.get(), len), StatusOk);
          for (int i = 0; i < len; ++i) ASSERT_EQ(dst.at(i), src.at(i)) << t << " " << len;
          ASSERT_TRUE(dst.Intact()) << t << " " << len << " " << d;
        }
      }
    }
    uint8_t a[4] = {1, 2, 3, 4}, b[4] = {};
    // Lengths count units, not bytes: one 16-bit unit must leave b as {1, 2, 0, 0}, and one 32-bit
    // unit then fills all four bytes.
    ASSERT_EQ(kCopy16[t](a, b, 1), StatusOk);
    EXPECT_EQ(b[1], 2);
    EXPECT_EQ(b[2], 0);
    ASSERT_EQ(kCopy32[t](a, b, 1), StatusOk);
    EXPECT_EQ(b[3], 4);
  }
}

TEST(CopyFill, FillGivesTheSameBytesAtEveryAlignment) {
  for (int t = 0; t < 6; ++t) {
    for (int len : {1, 2, 3, 4, 5, 7, 16, 17, 63, 100}) {
      for (int off = 0; off < 8; ++off) {
        Guarded<uint8_t> dst(4 * len, off);
        ASSERT_EQ(kFill32[t](0x11223344u, reinterpret_cast<uint32_t*>(dst.get()), len), StatusOk);
        // The value is stored low byte first, so the bytes repeat 0x44, 0x33, 0x22, 0x11. The
        // pattern counts from the destination's first byte, not from an aligned address, which
        // matters at offsets that are not multiples of 4.
        for (int i = 0; i < 4 * len; ++i) ASSERT_EQ(dst.at(i), uint8_t(0x44 - 0x11 * (i % 4))) << t;
        ASSERT_TRUE(dst.Intact());
      }
    }
  }
}

TEST(CopyFill, LargeCopiesAndFillsStreamAndStayExact) {
  // With a known 2 MiB largest cache the tier-4 copy of 2 MiB streams, with
  // none it never does; either way the bytes are those of the source.
  const int32_t n = 2 * 1048576 + 7;
  // The 32 spare bytes put 16 before and 16 after the copied range, so dst[15] and dst[16 + n] are
  // its direct neighbours.
  std::vector<uint8_t> src(n + 32), dst(n + 32);
  for (int i = 0; i < n + 32; ++i) src[i] = uint8_t(i * 7 + 3);
  for (int64_t cache : {int64_t(2097152), int64_t(0)}) {
    OverrideLargestCacheSize(cache);
    for (int t = 0; t < 6; ++t) {
      // Cleared for each tier, or the bytes left by the previous one would let a copy that wrote
      // nothing pass.
      std::fill(dst.begin(), dst.end(), 0);
      ASSERT_EQ(kCopyBytes[t](src.data() + 16, dst.data() + 16, n), StatusOk);
      EXPECT_EQ(0, std::memcmp(src.data() + 16, dst.data() + 16, n));
      EXPECT_EQ(dst[15], 0);
      EXPECT_EQ(dst[16 + n], 0);
      // 300000 units are 1.2 million bytes. One zero unit on each side shows a write past either
      // end, and the fill starts 4 bytes into the vector.
      std::vector<uint32_t> fill(300000 + 2, 0);
      ASSERT_EQ(kFill32[t](0xCAFEF00Du, fill.data() + 1, 300000), StatusOk);
      EXPECT_EQ(fill[0], 0u);
      EXPECT_EQ(fill[300001], 0u);
      EXPECT_EQ(std::count(fill.begin() + 1, fill.end() - 1, 0xCAFEF00Du), 300000);
    }
  }
  // Keeps the last test size from staying in force for the tests that follow.
  OverrideLargestCacheSize(-1);
}

TEST(Decimation, KeepsEveryFactorthUnitFromThePhase) {
  // The phase is the index of the first unit to keep, and phaseOut is the same index counted from
  // the start of the next block. With 10 units, factor 3 and phase 0, the next unit after 9 would
  // be 12, hence 2. With 3 units and phase 4 nothing is kept, and 4 - 3 leaves 1.
  struct Case {
    int32_t length, factor, phase;
    std::vector<uint32_t> units;
    int32_t phaseOut;
  };
  const Case cases[] = {{10, 3, 0, {0, 3, 6, 9}, 2}, {10, 3, 2, {2, 5, 8}, 1}, {3, 5, 4, {}, 1},
                        {2, 2, 0, {0}, 0},           {1, 2, 1, {}, 0},         {4, 1, 0, {0, 1, 2, 3}, 0}};
  std::vector<uint32_t> src(64);
  for (int i = 0; i < 64; ++i) src[i] = uint32_t(i);
  for (int t = 0; t < 6; ++t) {
    for (const Case& c : cases) {
      std::vector<uint32_t> dst(16, 0xDEAD);
      // Starting at -1 shows that a count of zero is really written when a block keeps no unit.
      int32_t count = -1, phase = c.phase;
      ASSERT_EQ(kDecimate[t](src.data(), c.length, dst.data(), &count, c.factor, &phase), StatusOk);
      EXPECT_EQ(count, int32_t(c.units.size()));
      EXPECT_EQ(phase, c.phaseOut);
      for (size_t i = 0; i < c.units.size(); ++i) EXPECT_EQ(dst[i], c.units[i]);
      // The slot after the last kept unit must still hold the prefill.
      EXPECT_EQ(dst[c.units.size()], 0xDEADu);
    }
  }
}

TEST(Decimation, BlocksWithTheCarriedPhaseEqualOneCall) {
  // The pieces add up to 1096, the total of the single call. With factor 3 the first piece keeps
  // unit 0 and carries phase 2; the next 47 units then keep local indices 2 to 44 and carry phase
  // 0.
  const int pieces[] = {1, 47, 48, 1000};
  const int total = 1096;
  std::vector<uint32_t> src(total);
  // The multiplier is odd, so the products modulo 2^32 all differ and a unit taken from the wrong
  // place shows.
  for (int i = 0; i < total; ++i) src[i] = uint32_t(i * 2654435761u);
  for (int t = 0; t < 6; ++t) {
    for (int factor : {2, 3, 17}) {
      std::vector<uint32_t> whole(total), cut(total + 16);
      int32_t count = 0, phase = 0;
      ASSERT_EQ(kDecimate[t](src.data(), total, whole.data(), &count, factor, &phase), StatusOk);
      whole.resize(count);
      int pos = 0, written = 0;
      // The cut run starts from phase 0 like the whole one; from here on only the calls change it.
      phase = 0;
      for (int len : pieces) {
        int32_t c = 0;
        ASSERT_EQ(kDecimate[t](src.data() + pos, len, cut.data() + written, &c, factor, &phase), StatusOk);
        pos += len;
        written += c;
      }
      cut.resize(written);
      EXPECT_EQ(cut, whole) << t << " f=" << factor;
    }
  }
}

}  // namespace

namespace {

TEST(Decimation, FactorOneRefusesABlockWhoseByteSizePassesTheI32Range) {
  // The copy would need more than 2^31 bytes: refused, nothing reported.
  uint32_t src[1] = {7}, dst[1] = {0};
  for (int t = 0; t < 6; ++t) {
    int32_t count = -1, phase = 0;
    // 1073741823 units of 4 bytes are 4294967292 bytes. Both arrays hold a single unit, so the
    // refusal has to come before any access.
    EXPECT_EQ(kDecimate[t](src, INT32_MAX / 2, dst, &count, 1, &phase), StatusBadSize);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(kCopy32[t](src, dst, INT32_MAX / 2), StatusBadSize);
    EXPECT_EQ(kFill32[t](1, dst, INT32_MAX / 2), StatusBadSize);
    EXPECT_EQ(dst[0], 0u);
  }
}

}  // namespace

namespace {

TEST(CopyFill, OnlyLargeCopiesWhoseSourceStaysUnalignedAskForTheCache) {
  OverrideLargestCacheSize(2097152);
  std::vector<uint8_t> src(2 * 1048576 + 64), dst(2 * 1048576 + 64);
  // Moves up by 1 to 16 bytes to a multiple of 16, so the offsets in the cases are the true
  // misalignments. The 64 spare bytes cover this step and the offsets.
  uint8_t* s = src.data() + (16 - reinterpret_cast<uintptr_t>(src.data()) % 16);
  uint8_t* d = dst.data() + (16 - reinterpret_cast<uintptr_t>(dst.data()) % 16);
  struct Case {
    int tier;
    int32_t n;
    int srcOffset, dstOffset;
    bool asks;
  };
  // From offset 5 it takes 11 bytes to reach a multiple of 16. A source at offset 5 arrives there
  // as well, while one at offset 3 is then at 14.
  const Case cases[] = {
      {4, 2097152, 0, 0, true},                                 // both aligned, 2 MiB: considered (and streamed)
      {4, 921600, 0, 0, false},                                 // 900 KiB: below the tier's threshold
      {4, 2097152 - 16, 5, 5, false},                           // the head aligns the source too
      {4, 2097152 - 16, 3, 5, true},  {1, 307200, 0, 0, true},  // tier 1 from 128 KiB on
      {1, 131072, 0, 0, false},       {2, 524288, 0, 0, true},
  };
  for (const Case& c : cases) {
    // The lookups are counted from a running total, so only the difference across this one call
    // matters.
    const int64_t before = LargestCacheLookups();
    ASSERT_EQ(kCopyBytes[c.tier](s + c.srcOffset, d + c.dstOffset, c.n), StatusOk);
    EXPECT_EQ(LargestCacheLookups() > before, c.asks) << c.tier << " " << c.n;
    EXPECT_EQ(0, std::memcmp(s + c.srcOffset, d + c.dstOffset, size_t(c.n)));
  }
  OverrideLargestCacheSize(-1);
}

// At 2 modulo 4 no whole number of units reaches a 16-byte boundary: 14 bytes are three and a half
// units. The expected bytes D4, C3, B2, A1 must therefore continue unbroken across any aligned
// stores.
TEST(CopyFill, FillAtTwoModFourWritesExactlyItsUnits) {
  for (int t = 1; t < 6; ++t) {
    for (int len : {1, 2, 3, 300000}) {
      Guarded<uint8_t> dst(4 * size_t(len), 2);
      ASSERT_EQ(kFill32[t](0xA1B2C3D4u, reinterpret_cast<uint32_t*>(dst.get()), len), StatusOk);
      for (int i = 0; i < 4 * len; ++i) ASSERT_EQ(dst.at(i), uint8_t(0xA1B2C3D4u >> (8 * (i % 4)))) << t << " " << i;
      EXPECT_TRUE(dst.Intact());
    }
  }
}

}  // namespace
