#pragma once
// The tier variants of the checksums. Adler-32 sums 16-byte blocks with
// vector instructions; both CRCs are table-driven integer code for short runs
// and SSE2 exclusive-or folding for long ones in every tier, each build with
// its own copy of the tables. Tier 5 is the tier-4 build.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"
#include "primitives/dispatch/tier_names.h"

PrimitiveStatus ComputeAdler32_T1(const uint8_t* data, int32_t length, uint32_t* value);
PrimitiveStatus ComputeAdler32_T2(const uint8_t* data, int32_t length, uint32_t* value);
PrimitiveStatus ComputeAdler32_T3(const uint8_t* data, int32_t length, uint32_t* value);

PrimitiveStatus ComputeCrc32c_T1(const uint8_t* data, uint32_t length, uint32_t* crc);
PrimitiveStatus ComputeCrc32c_T3(const uint8_t* data, uint32_t length, uint32_t* crc);
PrimitiveStatus ComputeCrc32c_T4(const uint8_t* data, uint32_t length, uint32_t* crc);

PrimitiveStatus ComputeCrc32_T1(const uint8_t* data, int32_t length, uint32_t* crc);
PrimitiveStatus ComputeCrc32_T2(const uint8_t* data, int32_t length, uint32_t* crc);
PrimitiveStatus ComputeCrc32_T3(const uint8_t* data, int32_t length, uint32_t* crc);
PrimitiveStatus ComputeCrc32_T4(const uint8_t* data, int32_t length, uint32_t* crc);

// Tier 5's names: second names of the builds in tier 4's slots.
ZT_TIER5_NAME(ComputeAdler32, ComputeAdler32_T3);
ZT_TIER5_NAME(ComputeCrc32, ComputeCrc32_T4);
ZT_TIER5_NAME(ComputeCrc32c, ComputeCrc32c_T4);
