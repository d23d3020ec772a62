/*
 * Binds the three checksum entries to their per-tier variants. Each entry only forwards to its
 * constant table, and the running value stays with the caller, so separate streams do not affect
 * each other.
 */
#include "primitives/checksum/checksums.h"
#include "primitives/tiers/checksum/checksum_tiers.h"

// Tier 4 reuses the tier 3 function, so its name fills two neighbouring slots.
constinit const PrimitiveDispatchTable<ComputeAdler32Fn> ComputeAdler32Table =
    MakeDispatchTable("ComputeAdler32", ComputeAdler32_T0, ComputeAdler32_T1, ComputeAdler32_T2, ComputeAdler32_T3,
                      ComputeAdler32_T3, ComputeAdler32_T5);
// Here tier 2 falls back to the tier 1 function. Unlike the other two checksums, this one takes an
// unsigned length.
constinit const PrimitiveDispatchTable<ComputeCrc32cFn> ComputeCrc32cTable =
    MakeDispatchTable("ComputeCrc32c", ComputeCrc32c_T0, ComputeCrc32c_T1, ComputeCrc32c_T1, ComputeCrc32c_T3,
                      ComputeCrc32c_T4, ComputeCrc32c_T5);
constinit const PrimitiveDispatchTable<ComputeCrc32Fn> ComputeCrc32Table =
    MakeDispatchTable("ComputeCrc32", ComputeCrc32_T0, ComputeCrc32_T1, ComputeCrc32_T2, ComputeCrc32_T3,
                      ComputeCrc32_T4, ComputeCrc32_T5);

PrimitiveStatus ComputeAdler32(const uint8_t* data, int32_t length, uint32_t* value) {
  return ComputeAdler32Table(data, length, value);
}

PrimitiveStatus ComputeCrc32c(const uint8_t* data, uint32_t length, uint32_t* crc) {
  return ComputeCrc32cTable(data, length, crc);
}

PrimitiveStatus ComputeCrc32(const uint8_t* data, int32_t length, uint32_t* crc) {
  return ComputeCrc32Table(data, length, crc);
}
