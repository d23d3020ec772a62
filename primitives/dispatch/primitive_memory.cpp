#include "primitives/dispatch/primitive_memory.h"

#include <emmintrin.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

void* (*AllocHook)(size_t bytes) = std::malloc;
void (*FreeHook)(void* block) = std::free;

namespace {

// The raw address needs a full pointer below the block: 8 bytes plus up to 31 of alignment.
constexpr size_t kBlockOverhead = sizeof(void*) + 31;

std::atomic<int32_t> g_cacheQueryState{1};
std::atomic<uint32_t> g_largestCacheSize{0};

template <typename T>
T* AllocVector(int32_t n) {
  if (n < 1) return nullptr;
  const int64_t bytes = static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(T));
  if (bytes > std::numeric_limits<int32_t>::max()) return nullptr;
  return static_cast<T*>(AllocAligned32(static_cast<int32_t>(bytes)));
}

int32_t LargestCacheFromLeaf4() {
  int32_t largest = 0;
  for (uint32_t sub = 0; sub < 32; ++sub) {
    uint32_t r[4];
    ReadCpuidLeaf(r, 4, sub);
    const uint32_t type = r[0] & 0x1Fu;
    if (type == 0) break;
    if (type == 2) continue;  // instruction cache
    const uint32_t ebx = r[1];
    const uint64_t ways = ((ebx >> 22) & 0x3FFu) + 1;
    const uint64_t partitions = ((ebx >> 12) & 0x3FFu) + 1;
    const uint64_t line = (ebx & 0xFFFu) + 1;
    const uint64_t sets = static_cast<uint64_t>(r[2]) + 1;
    const int32_t size = static_cast<int32_t>(static_cast<uint32_t>(ways * partitions * line * sets));
    if (size > largest) largest = size;
  }
  return largest;
}

void MoveBytes(const uint8_t* src, uint8_t* dst, size_t n) {
  if (dst < src) {
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  } else if (dst > src) {
    for (size_t i = n; i-- > 0;) dst[i] = src[i];
  }
}

}  // namespace

void* AllocAligned32(int32_t n) {
  if (n <= 0) return nullptr;
  void* raw = AllocHook(static_cast<size_t>(n) + kBlockOverhead);
  if (!raw) return nullptr;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + kBlockOverhead) & ~uintptr_t{31};
  void* block = reinterpret_cast<void*>(start);
  std::memcpy(static_cast<uint8_t*>(block) - sizeof(void*), &raw, sizeof(void*));
  return block;
}

void FreeAligned(void* block) {
  if (!block) return;
  void* raw;
  std::memcpy(&raw, static_cast<uint8_t*>(block) - sizeof(void*), sizeof(void*));
  FreeHook(raw);
}

uint8_t* AllocByteVector(int32_t n) { return AllocVector<uint8_t>(n); }
int16_t* AllocShortVector(int32_t n) { return AllocVector<int16_t>(n); }
float* AllocFloatVector(int32_t n) { return AllocVector<float>(n); }
double* AllocDoubleVector(int32_t n) { return AllocVector<double>(n); }
void FreeBuffer(void* block) { FreeAligned(block); }

constexpr uint32_t KB(uint32_t n) { return n * 1024u; }

const CacheDescriptor CacheDescriptorTable[] = {
    {0xEC, KB(24576)}, {0xEB, KB(18432)}, {0x4D, KB(16384)}, {0xEA, KB(12288)},
    {0x4C, KB(12288)}, {0xE4, KB(8192)},  {0xDE, KB(8192)},  {0x4B, KB(8192)},
    {0x47, KB(8192)},  {0x4E, KB(6144)},  {0x4A, KB(6144)},  {0xE3, KB(4096)},
    {0xDD, KB(4096)},  {0xD8, KB(4096)},  {0x49, KB(4096)},  {0x29, KB(4096)},
    {0x46, KB(4096)},  {0x48, KB(3072)},  {0xE2, KB(2048)},  {0xDC, KB(2048)},
    {0xD7, KB(2048)},  {0xD2, KB(2048)},  {0x25, KB(2048)},  {0x7D, KB(2048)},
    {0x85, KB(2048)},  {0x45, KB(2048)},  {0xD6, KB(1024)},  {0xD1, KB(1024)},
    {0x23, KB(1024)},  {0x87, KB(1024)},  {0x7C, KB(1024)},  {0x78, KB(1024)},
    {0x84, KB(1024)},  {0x44, KB(1024)},  {0xD0, KB(512)},   {0x22, KB(512)},
    {0x7B, KB(512)},   {0x80, KB(512)},   {0x86, KB(512)},   {0x3E, KB(512)},
    {0x7F, KB(512)},   {0x83, KB(512)},   {0x43, KB(512)},   {0x3D, KB(384)},
    {0x21, KB(256)},   {0x7A, KB(256)},   {0x82, KB(256)},   {0x3C, KB(256)},
    {0x3F, KB(256)},   {0x42, KB(256)},   {0x3A, KB(192)},   {0x79, KB(128)},
    {0x39, KB(128)},   {0x3B, KB(128)},   {0x41, KB(128)},   {0, 0},
};
static_assert(sizeof(CacheDescriptorTable) / sizeof(CacheDescriptorTable[0]) == 56);

const CacheDescriptor CompactCacheDescriptorTable[] = {
    {0xEC, KB(24576)}, {0xEB, KB(18432)}, {0x4D, KB(16384)}, {0xEA, KB(12288)},
    {0x4C, KB(12288)}, {0xE4, KB(8192)},  {0xDE, KB(8192)},  {0x4B, KB(8192)},
    {0x47, KB(8192)},  {0x4E, KB(6144)},  {0x4A, KB(6144)},  {0xE3, KB(4096)},
    {0xDD, KB(4096)},  {0xD8, KB(4096)},  {0x49, KB(4096)},  {0x29, KB(4096)},
    {0x46, KB(4096)},  {0x48, KB(3072)},  {0xE2, KB(2048)},  {0xDC, KB(2048)},
    {0xD7, KB(2048)},  {0xD2, KB(2048)},  {0x25, KB(2048)},  {0x7D, KB(2048)},
    {0x85, KB(2048)},  {0x45, KB(2048)},  {0xD6, KB(1024)},  {0xD1, KB(1024)},
    {0x23, KB(1024)},  {0x87, KB(1024)},  {0x7C, KB(1024)},  {0x78, KB(1024)},
    {0x84, KB(1024)},  {0x44, KB(1024)},  {0xD0, KB(512)},   {0x22, KB(512)},
    {0x7B, KB(512)},   {0x80, KB(512)},   {0x86, KB(512)},   {0x3E, KB(512)},
    {0x7F, KB(512)},   {0x83, KB(512)},   {0x43, KB(512)},   {0, 0},
};
static_assert(sizeof(CompactCacheDescriptorTable) / sizeof(CompactCacheDescriptorTable[0]) == 44);

PrimitiveStatus GetLargestCacheSize(uint32_t* size) {
  if (!size) return StatusNullPointer;
  const int32_t state = g_cacheQueryState.load();
  if (state != 1) {
    *size = g_largestCacheSize.load();
    return state;
  }
  if (!HasCpuidInstruction() || GetMaxCpuidLeaf() < 2 || !IsGenuineIntel()) {
    g_cacheQueryState.store(StatusCacheInfoUnavailable);
    *size = g_largestCacheSize.load();
    return StatusCacheInfoUnavailable;
  }
  const int32_t found =
      GetMaxCpuidLeaf() < 4 ? CacheSizeFromDescriptors(CacheDescriptorTable) : LargestCacheFromLeaf4();
  if (found <= 0) {
    g_largestCacheSize.store(0);
    g_cacheQueryState.store(StatusCacheSizeUnknown);
    *size = 0;
    return StatusCacheSizeUnknown;
  }
  g_largestCacheSize.store(static_cast<uint32_t>(found));
  g_cacheQueryState.store(StatusOk);
  *size = static_cast<uint32_t>(found);
  return StatusOk;
}

void ResetLargestCacheSize() {
  g_largestCacheSize.store(0);
  g_cacheQueryState.store(1);
}

int32_t TruncateToInt32(double x) { return _mm_cvttsd_si32(_mm_set_sd(x)); }

PrimitiveStatus MoveSamples32(const void* src, void* dst, int32_t n) {
  if (!src || !dst) return StatusNullPointer;
  if (n < 1) return StatusBadSize;
  MoveBytes(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), static_cast<size_t>(n) * 4);
  return StatusOk;
}

PrimitiveStatus MoveSamples16(const void* src, void* dst, int32_t n) {
  if (!src || !dst) return StatusNullPointer;
  if (n < 1) return StatusBadSize;
  MoveBytes(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), static_cast<size_t>(n) * 2);
  return StatusOk;
}

void ZeroBytesKernel(void* dst, int32_t n) {
  uint8_t* p = static_cast<uint8_t*>(dst);
  size_t left = n > 0 ? static_cast<size_t>(n) : 0;
  while (left > 0 && (reinterpret_cast<uintptr_t>(p) & 3u) != 0) {
    *p++ = 0;
    --left;
  }
  while (left >= 32) {
    std::memset(p, 0, 32);
    p += 32;
    left -= 32;
  }
  while (left > 0) {
    *p++ = 0;
    --left;
  }
}

PrimitiveStatus ZeroBytes(void* dst, int32_t n) {
  if (!dst) return StatusNullPointer;
  if (n < 1) return StatusBadSize;
  ZeroBytesKernel(dst, n);
  return StatusOk;
}
