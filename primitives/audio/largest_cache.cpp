#include "primitives/audio/largest_cache.h"

#include <cpuid.h>

#include <atomic>
#include <cstring>

const CacheDescriptorRecord LargestCacheDescriptorTable[44] = {
    {0xEC, 0xC3},                                                                      // 24 MiB
    {0xEB, 0x93},                                                                      // 18 MiB
    {0x4D, 0x16},                                                                      // 16 MiB
    {0xEA, 0x34}, {0x4C, 0x34},                                                        // 12 MiB
    {0xE4, 0x15}, {0xDE, 0x15}, {0x4B, 0x15}, {0x47, 0x15},                            // 8 MiB
    {0x4E, 0x33}, {0x4A, 0x33},                                                        // 6 MiB
    {0xE3, 0x14}, {0xDD, 0x14}, {0xD8, 0x14}, {0x49, 0x14}, {0x29, 0x14}, {0x46, 0x14},  // 4 MiB
    {0x48, 0x32},                                                                      // 3 MiB
    {0xE2, 0x13}, {0xDC, 0x13}, {0xD7, 0x13}, {0xD2, 0x13},
    {0x25, 0x13}, {0x7D, 0x13}, {0x85, 0x13}, {0x45, 0x13},                            // 2 MiB
    {0xD6, 0x12}, {0xD1, 0x12}, {0x23, 0x12}, {0x87, 0x12},
    {0x7C, 0x12}, {0x78, 0x12}, {0x84, 0x12}, {0x44, 0x12},                            // 1 MiB
    {0xD0, 0x11}, {0x22, 0x11}, {0x7B, 0x11}, {0x80, 0x11}, {0x86, 0x11},
    {0x3E, 0x11}, {0x7F, 0x11}, {0x83, 0x11}, {0x43, 0x11},                            // 512 KiB
    {0x00, 0x00},
};

namespace {

std::atomic<int64_t> g_override{-1};
std::atomic<int64_t> g_lookups{0};

int64_t SizeOfCode(uint8_t code) { return int64_t(code >> 4) << ((code & 15) + 18); }

}  // namespace

void OverrideLargestCacheSize(int64_t bytes) { g_override.store(bytes, std::memory_order_relaxed); }

int64_t LargestCacheLookups() { return g_lookups.load(std::memory_order_relaxed); }

int64_t LookUpLargestCacheSize() {
  g_lookups.fetch_add(1, std::memory_order_relaxed);
  int64_t forced = g_override.load(std::memory_order_relaxed);
  if (forced >= 0) return forced;

  unsigned a, b, c, d;
  if (!__get_cpuid(0, &a, &b, &c, &d)) return 0;
  char vendor[12];
  std::memcpy(vendor, &b, 4);
  std::memcpy(vendor + 4, &d, 4);
  std::memcpy(vendor + 8, &c, 4);
  if (std::memcmp(vendor, "GenuineIntel", 12) != 0 || a < 2) return 0;
  __cpuid(2, a, b, c, d);
  if ((a & 0xFF) != 1) return 0;

  uint8_t bytes[16] = {};
  int n = 0;
  const unsigned regs[4] = {a, b, c, d};
  for (int r = 0; r < 4; ++r) {
    if (regs[r] & 0x80000000u) continue;  // no descriptors in this register
    for (int k = (r == 0 ? 1 : 0); k < 4; ++k) {
      uint8_t v = uint8_t(regs[r] >> (8 * k));
      if (v) bytes[n++] = v;
    }
  }
  for (const CacheDescriptorRecord* rec = LargestCacheDescriptorTable; rec->descriptor; ++rec) {
    for (int i = 0; i < n; ++i) {
      if (bytes[i] == rec->descriptor) return SizeOfCode(rec->sizeCode);
    }
  }
  return 0;
}
