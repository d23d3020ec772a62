/*
 * Checks the CRC-32, CRC-32C and Adler-32 entry points against known check values, zlib and a
 * bitwise reference. The caller owns the running value: it is seeded before the first piece,
 * updated in place by each call and passed on to the next. The seeds differ, being 0 for CRC-32,
 * all ones for CRC-32C and 1 for Adler-32, and only the CRC-32C result is inverted by the caller.
 */
#include "primitives/checksum/checksums.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

const uint8_t* Bytes(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

// Bit-at-a-time CRC-32C, independent of the slicing tables.
uint32_t BitwiseCrc32c(const uint8_t* p, size_t n) {
  uint32_t r = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    r ^= p[i];
    for (int k = 0; k < 8; ++k) r = (r & 1u) ? (r >> 1) ^ 0x82F63B78u : r >> 1;
  }
  return ~r;
}

TEST(Checksums, StandardCheckValues) {
  uint32_t crc = 0;
  ASSERT_EQ(ComputeCrc32(Bytes("123456789"), 9, &crc), StatusOk);
  EXPECT_EQ(crc, 0xCBF43926u);
  uint32_t c = 0xFFFFFFFFu;
  ASSERT_EQ(ComputeCrc32c(Bytes("123456789"), 9, &c), StatusOk);
  EXPECT_EQ(~c, 0xE3069283u);
  uint32_t a = 1;
  ASSERT_EQ(ComputeAdler32(Bytes("Wikipedia"), 9, &a), StatusOk);
  EXPECT_EQ(a, 0x11E60398u);
  a = 1;
  ASSERT_EQ(ComputeAdler32(Bytes("123456789"), 9, &a), StatusOk);
  EXPECT_EQ(a, 0x091E01DEu);
}

TEST(Checksums, AgreeWithZlibOnRandomSplits) {
  std::mt19937 rng(7);
  std::vector<uint8_t> buf(70001);
  for (auto& b : buf) b = static_cast<uint8_t>(rng());
  for (int round = 0; round < 20; ++round) {
    const size_t len = 1 + rng() % (buf.size() - 8);
    // len is at most 69993 and offset at most 7, so the range ends inside the 70001 bytes.
    const size_t offset = rng() % 8;  // unaligned starts
    const uint8_t* p = buf.data() + offset;
    uint32_t crc = 0, crcc = 0xFFFFFFFFu, adler = 1;
    size_t done = 0;
    while (done < len) {
      const size_t piece = std::min<size_t>(len - done, 1 + rng() % 6000);
      ASSERT_EQ(ComputeCrc32(p + done, static_cast<int32_t>(piece), &crc), StatusOk);
      ASSERT_EQ(ComputeCrc32c(p + done, static_cast<uint32_t>(piece), &crcc), StatusOk);
      ASSERT_EQ(ComputeAdler32(p + done, static_cast<int32_t>(piece), &adler), StatusOk);
      done += piece;
    }
    EXPECT_EQ(crc, crc32(0, p, static_cast<uInt>(len)));
    EXPECT_EQ(adler, adler32(1, p, static_cast<uInt>(len)));
    EXPECT_EQ(~crcc, BitwiseCrc32c(p, len));
  }
}

TEST(Checksums, Adler32PiecesMatchWhole) {
  std::vector<uint8_t> buf(10000, 0xFF);  // the worst case for the block sums
  uint32_t whole = 1, pieces = 1;
  ASSERT_EQ(ComputeAdler32(buf.data(), 10000, &whole), StatusOk);
  // The pieces 1, 5552 and 4447 add up to 10000, and the running value must carry over both joins.
  ComputeAdler32(buf.data(), 1, &pieces);
  ComputeAdler32(buf.data() + 1, 5552, &pieces);
  ComputeAdler32(buf.data() + 5553, 4447, &pieces);
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(whole, adler32(1, buf.data(), 10000));
}

TEST(Checksums, ArgumentRules) {
  uint8_t byte = 1;
  uint32_t v = 1234;
  // Null data sets the value to the Adler-32 seed 1 whatever the length, while a zero length with
  // real data leaves it alone.
  EXPECT_EQ(ComputeAdler32(nullptr, 5, &v), StatusOk);
  EXPECT_EQ(v, 1u);
  v = 1234;
  EXPECT_EQ(ComputeAdler32(&byte, 0, &v), StatusOk);
  EXPECT_EQ(v, 1234u);
  EXPECT_EQ(ComputeAdler32(&byte, 1, nullptr), StatusNullPointer);
  EXPECT_EQ(ComputeCrc32c(&byte, 0, &v), StatusBadSize);
  EXPECT_EQ(ComputeCrc32c(nullptr, 1, &v), StatusNullPointer);
  EXPECT_EQ(ComputeCrc32(&byte, -1, &v), StatusBadSize);
  EXPECT_EQ(ComputeCrc32(&byte, 1, nullptr), StatusNullPointer);
  // The refused CRC calls must not have touched the value.
  EXPECT_EQ(v, 1234u);
}

TEST(Checksums, TablesHoldThePolynomials) {
  // Index 128 reaches 1 after seven right shifts, and the eighth shifts that bit out and leaves
  // just the polynomial.
  EXPECT_EQ(Crc32Tables[0][128], 0xEDB88320u);
  EXPECT_EQ(Crc32cTables[0][128], 0x82F63B78u);
}

}  // namespace
