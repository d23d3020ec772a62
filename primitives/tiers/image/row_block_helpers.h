#pragma once
// The row helpers behind the image operations' fills and mirrored row copies:
// one run of n bytes written with aligned 16-byte stores after one unaligned
// head store, optionally streaming past the caches. The bytes written never
// depend on the address, the flag or the tier. Every tier calls its own build;
// tier 5 calls the tier-4 build.
//
// CopyRowBytes: source and destination runs are the same bytes or disjoint.
// FillRowBytes: pattern of 16 equal bytes.
// FillRowPattern3: pattern of at least 63 bytes, byte i = value[i mod 3]; n a multiple of 3.
// FillRowPattern4: pattern of at least 31 bytes, byte i = value[i mod 4]; n a multiple of 4.
#include <cstdint>
#include "primitives/dispatch/tier_names.h"

#define ZT_ROW_BLOCK_HELPERS_DECLARE(T)                                                         \
  void CopyRowBytes_##T(const uint8_t* src, uint8_t* dst, int32_t n, int32_t streaming);        \
  void FillRowBytes_##T(const uint8_t* pattern, uint8_t* dst, int32_t n, int32_t streaming);    \
  void FillRowPattern3_##T(const uint8_t* pattern, uint8_t* dst, int32_t n, int32_t streaming); \
  void FillRowPattern4_##T(const uint8_t* pattern, uint8_t* dst, int32_t n, int32_t streaming);

ZT_ROW_BLOCK_HELPERS_DECLARE(T1)
ZT_ROW_BLOCK_HELPERS_DECLARE(T2)
ZT_ROW_BLOCK_HELPERS_DECLARE(T3)
ZT_ROW_BLOCK_HELPERS_DECLARE(T4)

#undef ZT_ROW_BLOCK_HELPERS_DECLARE

// Tier 5's names: second names of the builds in tier 4's slots.
ZT_TIER5_NAME(CopyRowBytes, CopyRowBytes_T4);
ZT_TIER5_NAME(FillRowBytes, FillRowBytes_T4);
ZT_TIER5_NAME(FillRowPattern3, FillRowPattern3_T4);
ZT_TIER5_NAME(FillRowPattern4, FillRowPattern4_T4);
