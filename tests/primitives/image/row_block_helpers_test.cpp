// The row copy and fill helpers of every tier build against a plain byte loop:
// every run length around the block sizes, every destination and source
// offset, with and without streaming stores, and nothing outside the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "primitives/tiers/image/row_block_helpers.h"

namespace {

using Helper = void(const uint8_t*, uint8_t*, int32_t, int32_t);

struct Tier {
  Helper *copy, *fill, *pattern3, *pattern4;
};
const Tier kTiers[] = {
    {CopyRowBytes_T1, FillRowBytes_T1, FillRowPattern3_T1, FillRowPattern4_T1},
    {CopyRowBytes_T2, FillRowBytes_T2, FillRowPattern3_T2, FillRowPattern4_T2},
    {CopyRowBytes_T3, FillRowBytes_T3, FillRowPattern3_T3, FillRowPattern4_T3},
    {CopyRowBytes_T4, FillRowBytes_T4, FillRowPattern3_T4, FillRowPattern4_T4},
};

// Around the block sizes, then around 1 KiB, where long runs in the cache take another path.
std::vector<int32_t> Lengths(int32_t unit) {
  std::vector<int32_t> out;
  for (int32_t n = 0; n <= 260; n += unit) {
    if (n <= 144 || n % 48 < 2 * unit || n % 64 < 2 * unit || n >= 240) out.push_back(n);
  }
  for (int32_t n : {1020, 1023, 1024, 1025, 1026, 1027, 1028, 1032, 2113, 4104}) {
    if (n % unit == 0) out.push_back(n);
  }
  return out;
}

constexpr uint8_t kGuard = 0xE7;
constexpr int32_t kPad = 32;

// Runs `write` at every destination offset and checks every byte of the buffer.
template <typename Write, typename Expected>
void CheckRuns(int32_t n, Write write, Expected expected) {
  for (int32_t offset = 0; offset < 16; ++offset) {
    for (int32_t streaming : {0, 1}) {
      // A 16-byte aligned start, so that `offset` is the destination's alignment.
      std::vector<uint8_t> storage(kPad + 16 + n + kPad + 16);
      uint8_t* const buffer = storage.data() + (16 - reinterpret_cast<uintptr_t>(storage.data()) % 16) % 16;
      const int32_t size = kPad + 16 + n + kPad;
      std::memset(buffer, kGuard, size);
      uint8_t* dst = buffer + kPad + offset;
      write(dst, streaming);
      for (int32_t i = 0; i < size; ++i) {
        const int32_t j = i - (kPad + offset);
        const uint8_t want = (j >= 0 && j < n) ? expected(j) : kGuard;
        ASSERT_EQ(buffer[i], want) << "n " << n << " offset " << offset << " streaming " << streaming << " byte " << j;
      }
    }
  }
}

TEST(RowBlockHelpers, CopyRowBytesCopiesEveryRunAtEveryAlignment) {
  std::vector<uint8_t> source(16 + 4200);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 + i / 251 + 11);
  std::vector<int32_t> lengths;
  for (int32_t n = 0; n <= 20; ++n) lengths.push_back(n);
  for (int32_t n :
       {31, 47, 63, 64, 65, 66, 79, 80, 95, 127, 128, 129, 143, 200, 255, 260, 1023, 1024, 1025, 2113, 4104})
    lengths.push_back(n);
  for (const Tier& t : kTiers) {
    for (int32_t n : lengths) {
      for (int32_t srcOffset = 0; srcOffset < 16; ++srcOffset) {
        // Exactly the run's bytes, so an over-read leaves the block.
        const std::vector<uint8_t> run(source.begin() + srcOffset, source.begin() + srcOffset + n);
        CheckRuns(
            n, [&](uint8_t* d, int32_t s) { t.copy(run.data(), d, n, s); }, [&](int32_t j) { return run[j]; });
      }
    }
  }
}

TEST(RowBlockHelpers, CopyRowBytesOntoItselfLeavesTheRun) {
  for (const Tier& t : kTiers) {
    for (int32_t n : {63, 64, 65, 200, 1024, 3001}) {
      std::vector<uint8_t> bytes(n + 16);
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 5 + 1);
      const std::vector<uint8_t> before = bytes;
      t.copy(bytes.data() + 3, bytes.data() + 3, n, 0);
      EXPECT_EQ(bytes, before);
    }
  }
}

TEST(RowBlockHelpers, FillsRepeatTheValueFromTheStartOfTheRun) {
  const uint8_t value[4] = {0x11, 0x92, 0x03, 0xF4};
  // The sizes the image operations build: 16, 63 and 32 bytes.
  const std::vector<uint8_t> bytes(16, value[1]);
  std::vector<uint8_t> three(63), four(32);
  for (size_t i = 0; i < three.size(); ++i) three[i] = value[i % 3];
  for (size_t i = 0; i < four.size(); ++i) four[i] = value[i % 4];
  for (const Tier& t : kTiers) {
    for (int32_t n : Lengths(1)) {
      CheckRuns(
          n, [&](uint8_t* d, int32_t s) { t.fill(bytes.data(), d, n, s); }, [&](int32_t) { return value[1]; });
    }
    for (int32_t n : Lengths(3)) {
      CheckRuns(
          n, [&](uint8_t* d, int32_t s) { t.pattern3(three.data(), d, n, s); },
          [&](int32_t j) { return value[j % 3]; });
    }
    for (int32_t n : Lengths(4)) {
      CheckRuns(
          n, [&](uint8_t* d, int32_t s) { t.pattern4(four.data(), d, n, s); }, [&](int32_t j) { return value[j % 4]; });
    }
  }
}

}  // namespace
