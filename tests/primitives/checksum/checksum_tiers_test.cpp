// Every tier's checksum variant, through the tables' slots, against zlib and a
// bit-at-a-time CRC-32C on pieces, thresholds, alignments and worst-case sums.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "primitives/checksum/checksums.h"

namespace {

uint32_t BitwiseCrc32cRegister(uint32_t r, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    r ^= p[i];
    for (int k = 0; k < 8; ++k) r = (r & 1u) ? (r >> 1) ^ 0x82F63B78u : r >> 1;
  }
  return r;
}

// Adler-32 one byte at a time with a reduction after every byte: an oracle
// that takes any start value, reduced or not.
uint32_t BytewiseAdler32(uint32_t value, const uint8_t* p, size_t n) {
  uint64_t a = value & 0xFFFFu, b = value >> 16;
  for (size_t i = 0; i < n; ++i) {
    a += p[i];
    b += a;
  }
  return static_cast<uint32_t>((b % 65521) << 16 | (a % 65521));
}

class ChecksumTiers : public testing::TestWithParam<int32_t> {
 protected:
  int32_t Tier() const { return GetParam(); }
  PrimitiveStatus Adler(const uint8_t* p, int32_t n, uint32_t* v) const {
    return ComputeAdler32Table.slots[Tier()](p, n, v);
  }
  PrimitiveStatus Crc32c(const uint8_t* p, uint32_t n, uint32_t* v) const {
    return ComputeCrc32cTable.slots[Tier()](p, n, v);
  }
  PrimitiveStatus Crc32(const uint8_t* p, int32_t n, uint32_t* v) const {
    return ComputeCrc32Table.slots[Tier()](p, n, v);
  }
};

TEST_P(ChecksumTiers, PublishedCheckValues) {
  const auto* digits = reinterpret_cast<const uint8_t*>("123456789");
  uint32_t crc = 0, crcc = 0xFFFFFFFFu, adler = 1;
  ASSERT_EQ(Crc32(digits, 9, &crc), StatusOk);
  ASSERT_EQ(Crc32c(digits, 9, &crcc), StatusOk);
  ASSERT_EQ(Adler(digits, 9, &adler), StatusOk);
  EXPECT_EQ(crc, 0xCBF43926u);
  EXPECT_EQ(~crcc, 0xE3069283u);
  EXPECT_EQ(adler, 0x091E01DEu);
}

TEST_P(ChecksumTiers, RandomPiecesAgreeWithZlib) {
  std::mt19937 rng(11 + Tier());
  std::vector<uint8_t> buf(90017);
  for (auto& b : buf) b = static_cast<uint8_t>(rng());
  for (int round = 0; round < 12; ++round) {
    const size_t len = 1 + rng() % (buf.size() - 16);
    const uint8_t* p = buf.data() + rng() % 16;
    uint32_t crc = 0, crcc = 0xFFFFFFFFu, adler = 1;
    for (size_t done = 0; done < len;) {
      const size_t piece = std::min<size_t>(len - done, 1 + rng() % 12000);
      ASSERT_EQ(Crc32(p + done, static_cast<int32_t>(piece), &crc), StatusOk);
      ASSERT_EQ(Crc32c(p + done, static_cast<uint32_t>(piece), &crcc), StatusOk);
      ASSERT_EQ(Adler(p + done, static_cast<int32_t>(piece), &adler), StatusOk);
      done += piece;
    }
    EXPECT_EQ(crc, crc32(0, p, static_cast<uInt>(len)));
    EXPECT_EQ(adler, adler32(1, p, static_cast<uInt>(len)));
    EXPECT_EQ(crcc, BitwiseCrc32cRegister(0xFFFFFFFFu, p, len));
  }
}

// Lengths around each kernel's switch to its wide loop, from every offset in 16 bytes.
TEST_P(ChecksumTiers, ThresholdLengthsAtEveryOffset) {
  std::mt19937 rng(5);
  std::vector<uint8_t> buf(80);
  for (auto& b : buf) b = static_cast<uint8_t>(rng());
  for (int32_t offset = 0; offset < 16; ++offset) {
    const uint8_t* p = buf.data() + offset;
    for (int32_t n = 1; n <= 48; ++n) {
      uint32_t crc = 0x12345678u, crcc = 0x9ABCDEF0u, adler = 0x0400FFF0u;
      ASSERT_EQ(Crc32(p, n, &crc), StatusOk);
      ASSERT_EQ(Crc32c(p, static_cast<uint32_t>(n), &crcc), StatusOk);
      ASSERT_EQ(Adler(p, n, &adler), StatusOk);
      EXPECT_EQ(crc, crc32(0x12345678u, p, static_cast<uInt>(n))) << offset << " " << n;
      EXPECT_EQ(crcc, BitwiseCrc32cRegister(0x9ABCDEF0u, p, n)) << offset << " " << n;
      EXPECT_EQ(adler, BytewiseAdler32(0x0400FFF0u, p, n)) << offset << " " << n;
    }
  }
}

// Random lengths, starts and running values against zlib and the bitwise
// CRC-32C: short runs up to 5,000 bytes at every offset in 16, long ones up to
// 70,000, and a close sweep of the lengths between, where the kernels change
// method. A length of 0 is refused and leaves the value alone.
TEST_P(ChecksumTiers, CrcRandomLengthsAndOffsets) {
  std::mt19937 rng(23 + Tier());
  std::vector<uint8_t> buf(70000 + 16);
  for (auto& b : buf) b = static_cast<uint8_t>(rng());
  std::vector<std::pair<size_t, size_t>> runs;  // offset, length
  for (size_t offset = 0; offset < 16; ++offset) {
    for (int32_t round = 0; round < 40; ++round) runs.emplace_back(offset, rng() % 5001);
    for (int32_t round = 0; round < 6; ++round) runs.emplace_back(offset, 5001 + rng() % 65000);
  }
  for (size_t n = 3000; n <= 12000; n += 7) runs.emplace_back(n % 16, n);
  for (const auto& [offset, n] : runs) {
    const uint8_t* p = buf.data() + offset;
    const uint32_t start = static_cast<uint32_t>(rng());
    uint32_t crc = start, crcc = start;
    const PrimitiveStatus expected = n == 0 ? StatusBadSize : StatusOk;
    ASSERT_EQ(Crc32(p, static_cast<int32_t>(n), &crc), expected) << n;
    ASSERT_EQ(Crc32c(p, static_cast<uint32_t>(n), &crcc), expected) << n;
    EXPECT_EQ(crc, crc32(start, p, static_cast<uInt>(n))) << offset << " " << n;
    EXPECT_EQ(crcc, BitwiseCrc32cRegister(start, p, n)) << offset << " " << n;
  }
}

// All-0xFF data from unreduced halves of 65535 after 15 alignment bytes is
// the largest sum a run of blocks can reach before its reduction.
TEST_P(ChecksumTiers, Adler32LargestSumsStayExact) {
  std::vector<uint8_t> buf(3 * 5536 + 64, 0xFF);
  for (int32_t offset : {0, 1, 15}) {
    const uint8_t* p = buf.data() + (16 - reinterpret_cast<uintptr_t>(buf.data()) % 16) % 16 + offset;
    const int32_t n = static_cast<int32_t>(3 * 5536 + 31);
    uint32_t v = 0xFFFFFFFFu;
    ASSERT_EQ(Adler(p, n, &v), StatusOk);
    EXPECT_EQ(v, BytewiseAdler32(0xFFFFFFFFu, p, n)) << offset;
  }
}

TEST_P(ChecksumTiers, ArgumentRulesOfTierZero) {
  uint8_t byte = 7;
  uint32_t v = 0xFFFFFFFFu;
  EXPECT_EQ(Adler(nullptr, -3, &v), StatusOk);
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(Adler(nullptr, 1, nullptr), StatusNullPointer);
  // An empty input leaves even an unreduced value unchanged.
  v = 0xFFFFFFFFu;
  EXPECT_EQ(Adler(&byte, 0, &v), StatusOk);
  EXPECT_EQ(Adler(&byte, -1, &v), StatusOk);
  EXPECT_EQ(v, 0xFFFFFFFFu);
  EXPECT_EQ(Crc32c(&byte, 0, &v), StatusBadSize);
  EXPECT_EQ(Crc32c(nullptr, 1, &v), StatusNullPointer);
  EXPECT_EQ(Crc32c(&byte, 1, nullptr), StatusNullPointer);
  EXPECT_EQ(Crc32(&byte, 0, &v), StatusBadSize);
  EXPECT_EQ(Crc32(&byte, -5, &v), StatusBadSize);
  EXPECT_EQ(Crc32(nullptr, 1, &v), StatusNullPointer);
  EXPECT_EQ(Crc32(&byte, 1, nullptr), StatusNullPointer);
  EXPECT_EQ(v, 0xFFFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Tiers, ChecksumTiers, testing::Range(1, 6), testing::PrintToStringParamName());

TEST(ChecksumTiers, EveryTierHasItsOwnBuild) {
  for (int32_t tier = 1; tier < 6; ++tier) {
    EXPECT_TRUE(ComputeAdler32Table.IsRealSlot(tier) && ComputeCrc32cTable.IsRealSlot(tier) &&
                ComputeCrc32Table.IsRealSlot(tier))
        << tier;
  }
}

}  // namespace
