// The image operations of tiers 1 to 5 where the tier-check rows cannot reach:
// copies at every source and destination offset and at page offsets that turn
// the tier 3 to 5 copy backwards, rows that end at an unreadable page, the
// streaming paths (kernels with the flag set, and a synthetic processor whose
// cache the queries find), every input of the constant arithmetic, and the
// worked edge cases in every tier.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/dispatch/synthetic_processor.h"
#include "primitives/image/image_operations.h"
#include "primitives/tiers/image/image_tiers.h"

namespace {

constexpr uint8_t kGuard = 0xE7;

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  std::mt19937 rng(seed);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// A 16-byte aligned block of memory.
struct AlignedBlock {
  explicit AlignedBlock(size_t n, size_t align = 4096)
      : data(static_cast<uint8_t*>(std::aligned_alloc(align, (n + align - 1) / align * align))) {}
  ~AlignedBlock() { std::free(data); }
  uint8_t* data;
};

// Memory whose last usable byte sits just before an unreadable page.
struct PageEnd {
  explicit PageEnd(size_t n) : pages((n + 4095) / 4096 + 1) {
    base =
        static_cast<uint8_t*>(mmap(nullptr, pages * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base + (pages - 1) * 4096, 4096, PROT_NONE);
  }
  ~PageEnd() { munmap(base, pages * 4096); }
  uint8_t* End() const { return base + (pages - 1) * 4096; }
  size_t pages;
  uint8_t* base;
};

using CopyFn = PrimitiveStatus (*)(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t);
const CopyFn kCopyBuilds[] = {CopyImage8_T1, CopyImage8_T3};

// Two rows of n bytes copied at source and destination offsets; every byte of
// the destination buffer outside the rows keeps its guard value.
void CheckCopy(CopyFn copy, const uint8_t* src, int32_t srcStep, uint8_t* dstBuffer, size_t bufferBytes, uint8_t* dst,
               int32_t dstStep, int32_t n, int32_t rows, const std::string& what) {
  std::memset(dstBuffer, kGuard, bufferBytes);
  ASSERT_EQ(copy(src, srcStep, dst, dstStep, n, rows), StatusOk) << what;
  std::vector<uint8_t> want(bufferBytes, kGuard);
  for (int32_t r = 0; r < rows; ++r) {
    std::memcpy(want.data() + (dst - dstBuffer) + static_cast<ptrdiff_t>(r) * dstStep,
                src + static_cast<ptrdiff_t>(r) * srcStep, static_cast<size_t>(n));
  }
  ASSERT_EQ(0, std::memcmp(want.data(), dstBuffer, bufferBytes)) << what;
}

TEST(ImageCopyTiers, EverySourceAndDestinationOffset) {
  const std::vector<uint8_t> source = RandomBytes(2 * 400 + 32, 7);
  AlignedBlock out(2 * 400 + 64, 16);
  const size_t outBytes = 2 * 400 + 64;
  std::vector<int32_t> lengths;
  for (int32_t n = 1; n <= 20; ++n) lengths.push_back(n);
  for (int32_t n : {31, 32,  33,  47,  48,  49,  63,  64,  65,  79,  80,  81,  95, 96,
                    97, 127, 128, 129, 143, 144, 145, 160, 200, 255, 256, 257, 300}) {
    lengths.push_back(n);
  }
  AlignedBlock in(source.size() + 16, 16);
  std::memcpy(in.data, source.data(), source.size());
  for (CopyFn copy : kCopyBuilds) {
    for (int32_t n : lengths) {
      for (int32_t so = 0; so < 16; ++so) {
        for (int32_t dOff = 0; dOff < 16; ++dOff) {
          const int32_t srcStep = 400 + so % 3, dstStep = 400 + dOff % 5;
          CheckCopy(copy, in.data + so, srcStep, out.data, outBytes, out.data + 16 + dOff, dstStep, n, 2,
                    "n " + std::to_string(n) + " source offset " + std::to_string(so) + " destination offset " +
                        std::to_string(dOff));
        }
      }
    }
  }
}

// The destination's page offset 1 to 176 bytes above the source's: tiers 3 to
// 5 copy backwards from 1 to 160; every case gives the plain copy.
TEST(ImageCopyTiers, PageOffsetsCloseAboveTheSource) {
  AlignedBlock in(3 * 4096), out(3 * 4096);
  const std::vector<uint8_t> source = RandomBytes(3 * 4096, 11);
  std::memcpy(in.data, source.data(), source.size());
  for (CopyFn copy : kCopyBuilds) {
    for (int32_t n : {64, 65, 100, 127, 128, 129, 200, 300, 1000}) {
      for (int32_t so = 0; so < 16; so += 3) {
        for (int32_t gap = 1; gap <= 176; ++gap) {
          CheckCopy(copy, in.data + 256 + so, 4096, out.data, 3 * 4096, out.data + 256 + so + gap, 4096, n, 2,
                    "n " + std::to_string(n) + " source offset " + std::to_string(so) + " gap " + std::to_string(gap));
        }
      }
    }
  }
}

// Rows around 256 KiB, where tiers 3 to 5 leave the string move for the
// vector loop; two rows stay under 1 MiB so no machine streams them. Every
// source offset reaches each load path, and one gap copies backwards.
TEST(ImageCopyTiers, LongRowsAtEveryOffset) {
  constexpr int32_t kStep = 300016;
  const std::vector<uint8_t> source = RandomBytes(2 * kStep + 32, 13);
  AlignedBlock in(source.size() + 16), out(2 * kStep + 4096 + 64);
  const size_t outBytes = 2 * kStep + 4096 + 64;
  std::memcpy(in.data, source.data(), source.size());
  for (CopyFn copy : kCopyBuilds) {
    for (int32_t n : {1023, 1024, 262143, 262144, 262145, 300001}) {
      for (int32_t so = 0; so < 16; ++so) {
        for (int32_t gap : {0, 5, 16, 64, 4096 + 3}) {
          const int32_t dstStep = kStep + gap % 7;
          CheckCopy(copy, in.data + so, kStep, out.data, outBytes, out.data + so + gap, dstStep, n, 2,
                    "n " + std::to_string(n) + " source offset " + std::to_string(so) + " gap " + std::to_string(gap));
        }
      }
    }
  }
}

// The last source row ends at an unreadable page: no copy or mirror reads past a row.
TEST(ImageTiers, NothingReadPastTheLastRow) {
  using MirrorFn = PrimitiveStatus (*)(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t, int32_t);
  const MirrorFn mirrors[] = {MirrorImage8_T1,  MirrorImage8_T2,  MirrorImage8_T3,  MirrorImage16_T1,
                              MirrorImage16_T2, MirrorImage16_T3, MirrorImage24_T1, MirrorImage24_T3,
                              MirrorImage24_T4, MirrorImage32_T1, MirrorImage32_T2};
  const int32_t bpp[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
  std::vector<uint8_t> out(8192);
  for (int32_t n : {63, 64, 81, 100, 145, 300}) {
    for (int32_t so = 0; so < 16; ++so) {
      PageEnd page(2 * 400 + 16);
      const uint8_t* src = page.End() - (400 + n) - so;
      for (CopyFn copy : kCopyBuilds) EXPECT_EQ(copy(src, 400, out.data() + 5, 400, n, 2), StatusOk);
      for (size_t m = 0; m < std::size(mirrors); ++m) {
        const int32_t w = n / bpp[m];
        const uint8_t* s = page.End() - 400 - w * bpp[m] - so;
        for (int32_t axis = 0; axis <= 2; ++axis)
          EXPECT_EQ(mirrors[m](s, 400, out.data() + 7, 400, w, 2, axis), StatusOk);
      }
    }
  }
}

// A synthetic processor with one leaf-2 descriptor byte set.
struct CacheProcessor {
  explicit CacheProcessor(std::array<uint32_t, 4> leaf2, const char* vendor = "GenuineIntel") {
    p.SetVendor(vendor, 2);
    p.Set(2, 0, leaf2);
  }
  SyntheticProcessor p;
};

TEST(ImageCopyTiers, CacheLookupReadsLeafTwo) {
  struct Case {
    const char* vendor;
    std::array<uint32_t, 4> leaf2;
    int32_t size;
  } cases[] = {
      {"GenuineIntel", {0x00004D01u, 0, 0, 0}, 16 << 20},
      {"GenuineIntel", {0x00000001u, 0, 0, 0x00EC0000u}, 24 << 20},  // descriptors in EDX too
      {"GenuineIntel", {0x00EC4301u, 0, 0, 0}, 24 << 20},            // the table's order decides
      {"GenuineIntel", {0x00004802u, 0, 0, 0}, -1},                  // repeat count not 1
      {"GenuineIntel", {0x80004D01u, 0, 0, 0}, -1},                  // bit 31: no descriptors in EAX
      {"GenuineIntel", {0x00000001u, 0, 0x80000048u, 0}, -1},
      {"GenuineIntel", {0x0000FF01u, 0, 0, 0}, -1},  // no table entry
      {"GenuineIntel", {0x00004301u, 0, 0, 0}, 512 << 10},
      {"AuthenticAMD", {0x00004D01u, 0, 0, 0}, -1},
  };
  for (const Case& c : cases) {
    CacheProcessor cpu(c.leaf2, c.vendor);
    ScopedSyntheticProcessor scope(cpu.p);
    EXPECT_EQ(CopyCacheSize_T3(), c.size)
        << c.vendor << " " << std::hex << c.leaf2[0] << " " << c.leaf2[2] << " " << c.leaf2[3];
  }
}

// The real processor's size is kept between calls; a synthetic processor
// installed before or after is asked for itself and changes nothing kept.
TEST(ImageCopyTiers, CacheSizeOfTheRealProcessorIsKept) {
  const std::array<uint32_t, 4> leaf2s[] = {{0x00004D01u, 0, 0, 0}, {0x00004301u, 0, 0, 0}};
  const int32_t sizes[] = {16 << 20, 512 << 10};
  {
    CacheProcessor cpu(leaf2s[0]);
    ScopedSyntheticProcessor scope(cpu.p);
    EXPECT_EQ(CopyCacheSize_T3(), sizes[0]);
  }
  const int32_t real = CopyCacheSize_T3();
  EXPECT_TRUE(real == -1 || real >= (512 << 10)) << real;
  for (int i = 0; i < 2; ++i) {
    {
      CacheProcessor cpu(leaf2s[i]);
      ScopedSyntheticProcessor scope(cpu.p);
      EXPECT_EQ(CopyCacheSize_T3(), sizes[i]);
    }
    EXPECT_EQ(CopyCacheSize_T3(), real);
  }
}

// 8 MiB and more on a processor with a 16 MiB cache: the tier 3 to 5 copy streams, with the same bytes.
TEST(ImageCopyTiers, StreamingCopyOnASyntheticProcessor) {
  CacheProcessor cpu({0x00004D01u, 0, 0, 0});
  ScopedSyntheticProcessor scope(cpu.p);
  struct Shape {
    int32_t width, height, srcPad, dstPad, dstOffset;
  } shapes[] = {{2048, 1024, 0, 0, 0},  // one contiguous run of 8 MiB
                {70001, 30, 3, 5, 7},   // rows past 256 KiB, unaligned destination
                {4099, 520, 16, 1, 9}};
  for (const Shape& s : shapes) {
    const int32_t row = s.width * 4, srcStep = row + s.srcPad, dstStep = row + s.dstPad;
    const size_t srcBytes = static_cast<size_t>(srcStep) * s.height,
                 dstBytes = static_cast<size_t>(dstStep) * s.height + 64;
    const std::vector<uint8_t> src = RandomBytes(srcBytes, 3);
    std::vector<uint8_t> got(dstBytes, kGuard), want(dstBytes, kGuard);
    ASSERT_EQ(CopyImage32_T3(src.data(), srcStep, got.data() + s.dstOffset, dstStep, s.width, s.height), StatusOk);
    ASSERT_EQ(CopyImage32_T0(src.data(), srcStep, want.data() + s.dstOffset, dstStep, s.width, s.height), StatusOk);
    EXPECT_TRUE(got == want) << s.width << " x " << s.height;
  }
}

// With a 512 KiB cache found, the fills, the copies and the mirrors stream a 2 MiB picture; every slot equals tier 0.
TEST(ImageTiers, StreamingEntriesOnASyntheticProcessor) {
  CacheProcessor cpu({0x00004301u, 0, 0, 0});
  ScopedSyntheticProcessor scope(cpu.p);
  ResetLargestCacheSize();
  uint32_t size = 0;
  ASSERT_EQ(GetLargestCacheSize(&size), StatusOk);
  ASSERT_EQ(size, 512u << 10);
  const int32_t w = 1024, h = 512;
  for (int32_t contiguous : {0, 1}) {
    const int32_t step = w * 4 + (contiguous ? 0 : 20);
    const size_t bytes = static_cast<size_t>(step) * h + 16;
    const std::vector<uint8_t> src = RandomBytes(bytes, 5);
    const uint8_t value[4] = {1, 2, 3, 4};
    auto each = [&](auto run) {
      std::vector<uint8_t> ref = src;
      run(0, ref.data() + 3);
      for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) {
        std::vector<uint8_t> got = src;
        run(tier, got.data() + 3);
        EXPECT_TRUE(got == ref) << "tier " << tier << " contiguous " << contiguous;
      }
    };
    each([&](int32_t t, uint8_t* d) { FillImage8Table.slots[t](9, d, step, w * 4, h); });
    each([&](int32_t t, uint8_t* d) { FillImage24Table.slots[t](value, d, step, w * 4 / 3, h); });
    each([&](int32_t t, uint8_t* d) { FillImage32Table.slots[t](0x01020304u, d, step, w, h); });
    each([&](int32_t t, uint8_t* d) { FillImage32BytesTable.slots[t](value, d, step, w, h); });
    each([&](int32_t t, uint8_t* d) { CopyImage32Table.slots[t](src.data() + 5, step, d, step, w, h); });
    each([&](int32_t t, uint8_t* d) { CopyImage16Table.slots[t](src.data() + 5, step, d, step, w * 2, h); });
    each([&](int32_t t, uint8_t* d) { CopyImage8Table.slots[t](src.data() + 5, step, d, step, w * 4, h); });
    for (int32_t axis = 0; axis <= 2; ++axis) {
      each([&](int32_t t, uint8_t* d) { MirrorImage32Table.slots[t](src.data() + 5, step, d, step, w, h, axis); });
      each([&](int32_t t, uint8_t* d) {
        MirrorImage24Table.slots[t](src.data() + 5, step, d, step, w * 4 / 3, h, axis);
      });
      each([&](int32_t t, uint8_t* d) { MirrorImage16Table.slots[t](src.data() + 5, step, d, step, w * 2, h, axis); });
      each([&](int32_t t, uint8_t* d) { MirrorImage8Table.slots[t](src.data() + 5, step, d, step, w * 4, h, axis); });
    }
    // Aligned pictures, where the mirrored rows of 1 and 2 bytes take their streaming path.
    const int32_t alignedStep = w * 4 + (contiguous ? 0 : 32);
    AlignedBlock in(static_cast<size_t>(alignedStep) * h), want(static_cast<size_t>(alignedStep) * h),
        got(static_cast<size_t>(alignedStep) * h);
    const std::vector<uint8_t> picture = RandomBytes(static_cast<size_t>(alignedStep) * h, 6);
    std::memcpy(in.data, picture.data(), picture.size());
    for (int32_t axis = 0; axis <= 2; ++axis) {
      for (const auto* table : {&MirrorImage8Table, &MirrorImage16Table}) {
        const int32_t width = table == &MirrorImage8Table ? w * 4 : w * 2;
        std::memset(want.data, kGuard, static_cast<size_t>(alignedStep) * h);
        ASSERT_EQ(table->slots[0](in.data, alignedStep, want.data, alignedStep, width, h, axis), StatusOk);
        for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) {
          std::memset(got.data, kGuard, static_cast<size_t>(alignedStep) * h);
          ASSERT_EQ(table->slots[tier](in.data, alignedStep, got.data, alignedStep, width, h, axis), StatusOk);
          EXPECT_EQ(0, std::memcmp(want.data, got.data, static_cast<size_t>(alignedStep) * h))
              << "tier " << tier << " axis " << axis << " width " << width;
        }
      }
    }
  }
  ResetLargestCacheSize();
}

TEST(ImageMirrorTiers, ReversedCopyWithAndWithoutStreaming) {
  using Fn = void (*)(const uint8_t*, uint8_t*, int32_t, int32_t);
  const std::vector<uint8_t> source = RandomBytes(4 * 80 + 16, 9);
  for (Fn fn : {CopyReversed32_T1, CopyReversed32_T2}) {
    for (int32_t count = 1; count <= 70; ++count) {
      for (int32_t so = 0; so < 16; so += 4) {
        for (int32_t endOffset = 0; endOffset < 16; ++endOffset) {
          for (int32_t streaming : {0, 1}) {
            AlignedBlock out(512, 16);
            std::memset(out.data, kGuard, 512);
            uint8_t* end = out.data + 16 + 4 * count + endOffset;
            fn(source.data() + so, end, count, streaming);
            std::vector<uint8_t> want(512, kGuard);
            for (int32_t i = 0; i < count; ++i)
              std::memcpy(want.data() + (end - out.data) - 4 * (i + 1), source.data() + so + 4 * i, 4);
            ASSERT_EQ(0, std::memcmp(want.data(), out.data, 512))
                << "count " << count << " source " << so << " end " << endOffset << " streaming " << streaming;
          }
        }
      }
    }
  }
}

// 1-byte pixels, both pictures aligned, 64 x 130: steps of 4,032 stream in tier 1 only,
// steps of 4,096 in every tier; the bytes are tier 0's either way.
TEST(ImageMirrorTiers, MirroredRowsStreamOnTheAlignedPath) {
  for (int32_t step : {4032, 4096}) {
    AlignedBlock in(static_cast<size_t>(step) * 130), a(static_cast<size_t>(step) * 130),
        b(static_cast<size_t>(step) * 130);
    const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(step) * 130, 13);
    std::memcpy(in.data, src.data(), src.size());
    for (int32_t axis : {1, 2}) {
      std::memset(a.data, kGuard, static_cast<size_t>(step) * 130);
      ASSERT_EQ(MirrorImage8_T0(in.data, step, a.data, step, 64, 130, axis), StatusOk);
      for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) {
        std::memset(b.data, kGuard, static_cast<size_t>(step) * 130);
        ASSERT_EQ(MirrorImage8Table.slots[tier](in.data, step, b.data, step, 64, 130, axis), StatusOk);
        EXPECT_EQ(0, std::memcmp(a.data, b.data, static_cast<size_t>(step) * 130))
            << "tier " << tier << " step " << step;
        std::memset(b.data, kGuard, static_cast<size_t>(step) * 130);
        ASSERT_EQ(MirrorImage16Table.slots[tier](in.data, step, b.data, step, 32, 130, axis), StatusOk);
        std::vector<uint8_t> ref(static_cast<size_t>(step) * 130, kGuard);
        ASSERT_EQ(MirrorImage16_T0(in.data, step, ref.data(), step, 32, 130, axis), StatusOk);
        EXPECT_EQ(0, std::memcmp(ref.data(), b.data, ref.size())) << "16-bit tier " << tier << " step " << step;
      }
    }
  }
}

// Every pair of pixel and value bytes, in rows long enough for the vector blocks
// and at a start that leaves head and tail bytes, for every scale factor.
TEST(ConstantArithmeticTiers, EveryInputEqualsTierZero) {
  std::vector<uint8_t> base(4 * 256 * 2 + 64);
  for (size_t i = 0; i < base.size(); ++i) base[i] = static_cast<uint8_t>(i / 4);
  for (int32_t s = -10; s <= 11; ++s) {
    for (int32_t b = 0; b < 256; b += 4) {
      const uint8_t value[4] = {static_cast<uint8_t>(b), static_cast<uint8_t>(b + 1), static_cast<uint8_t>(b + 2),
                                static_cast<uint8_t>(b + 3)};
      for (int32_t start : {0, 5}) {
        std::vector<uint8_t> ref32 = base, ref24 = base;
        ASSERT_EQ(AddConstant32InPlace_T0(value, ref32.data() + start, 1024, 256, 2, s), StatusOk);
        ASSERT_EQ(AddConstant24InPlace_T0(value, ref24.data() + start, 1024, 300, 2, s), StatusOk);
        for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) {
          std::vector<uint8_t> got = base;
          ASSERT_EQ(AddConstant32InPlaceTable.slots[tier](value, got.data() + start, 1024, 256, 2, s), StatusOk);
          ASSERT_TRUE(got == ref32) << "add 32 tier " << tier << " s " << s << " b " << b;
          got = base;
          ASSERT_EQ(AddConstant24InPlaceTable.slots[tier](value, got.data() + start, 1024, 300, 2, s), StatusOk);
          ASSERT_TRUE(got == ref24) << "add 24 tier " << tier << " s " << s << " b " << b;
        }
      }
    }
  }
  std::vector<uint8_t> bytes(2 * 300);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  for (int32_t s = -10; s <= 18; ++s) {
    for (int32_t v = 0; v < 256; ++v) {
      for (int32_t start : {0, 3}) {
        std::vector<uint8_t> ref = bytes;
        ASSERT_EQ(MulConstant8InPlace_T0(static_cast<uint8_t>(v), ref.data() + start, 290, 280, 2, s), StatusOk);
        for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) {
          std::vector<uint8_t> got = bytes;
          ASSERT_EQ(MulConstant8InPlaceTable.slots[tier](static_cast<uint8_t>(v), got.data() + start, 290, 280, 2, s),
                    StatusOk);
          ASSERT_TRUE(got == ref) << "multiply tier " << tier << " s " << s << " v " << v;
        }
      }
    }
  }
}

// The worked values, in every slot.
TEST(ImageTiers, WorkedEdgeCasesInEveryTier) {
  for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
    SCOPED_TRACE("tier " + std::to_string(tier));
    // Ties go to even: s = 1 takes sums 3 and 5 to 2; s = 2 takes 6 and 10 to 2.
    for (auto [s, sumA, sumB] : {std::array<int32_t, 3>{1, 3, 5}, std::array<int32_t, 3>{2, 6, 10}}) {
      std::vector<uint8_t> px(4 * 30);
      for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i / 4) % 2 ? sumB - 1 : sumA - 1);
      const uint8_t one[4] = {1, 1, 1, 1};
      ASSERT_EQ(AddConstant32InPlaceTable.slots[tier](one, px.data(), 120, 30, 1, s), StatusOk);
      for (uint8_t b : px) EXPECT_EQ(b, 2);
    }
    // 255 x 255 at s = 16 gives 1; s = 17 zeroes.
    for (auto [s, want] : {std::array<int32_t, 2>{16, 1}, std::array<int32_t, 2>{17, 0}}) {
      std::vector<uint8_t> px(100, 255);
      ASSERT_EQ(MulConstant8InPlaceTable.slots[tier](255, px.data(), 100, 100, 1, s), StatusOk);
      for (uint8_t b : px) EXPECT_EQ(b, want) << "s " << s;
    }
    // Order (3, 2, 1, 0) reverses every pixel's bytes; an index of 4 changes nothing.
    std::vector<uint8_t> px(4 * 40);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i);
    const int32_t reverse[4] = {3, 2, 1, 0}, bad[4] = {0, 1, 2, 4};
    std::vector<uint8_t> kept = px;
    EXPECT_EQ(ReorderChannels32InPlaceTable.slots[tier](px.data(), 160, 40, 1, bad), StatusBadChannelIndex);
    EXPECT_TRUE(px == kept);
    ASSERT_EQ(ReorderChannels32InPlaceTable.slots[tier](px.data(), 160, 40, 1, reverse), StatusOk);
    for (size_t i = 0; i < px.size(); ++i) EXPECT_EQ(px[i], static_cast<uint8_t>(i - i % 4 + 3 - i % 4));
    // A mirror about the rows of a single row is refused.
    uint8_t a[64] = {}, b[64] = {};
    EXPECT_EQ(MirrorImage8Table.slots[tier](a, 16, b, 16, 4, 1, 0), StatusBadSize);
    EXPECT_EQ(MirrorImage32Table.slots[tier](a, 16, b, 16, 4, 1, 0), StatusBadSize);
    EXPECT_EQ(MirrorImage32InPlaceTable.slots[tier](a, 16, 4, 1, 0), StatusBadSize);
    EXPECT_EQ(MirrorImage16InPlaceTable.slots[tier](a, 16, 4, 1, 2), StatusBadSize);
  }
}

}  // namespace
