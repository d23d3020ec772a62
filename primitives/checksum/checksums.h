#pragma once
// Running checksums over byte buffers: the caller keeps the 32-bit value
// between calls, so a stream can be summed piece by piece.
#include <cstdint>

#include "primitives/dispatch/dispatch_table.h"

using ComputeAdler32Fn = PrimitiveStatus(const uint8_t* data, int32_t length, uint32_t* value);
using ComputeCrc32cFn = PrimitiveStatus(const uint8_t* data, uint32_t length, uint32_t* crc);
using ComputeCrc32Fn = PrimitiveStatus(const uint8_t* data, int32_t length, uint32_t* crc);

// Adler-32 of the zlib format; a fresh checksum starts from 1.
PrimitiveStatus ComputeAdler32(const uint8_t* data, int32_t length, uint32_t* value);
// The CRC-32C register update, without inversion: start from 0xFFFFFFFF and invert the result.
PrimitiveStatus ComputeCrc32c(const uint8_t* data, uint32_t length, uint32_t* crc);
// CRC-32 of zlib and gzip, inverted on entry and exit: start from 0.
PrimitiveStatus ComputeCrc32(const uint8_t* data, int32_t length, uint32_t* crc);

extern const PrimitiveDispatchTable<ComputeAdler32Fn> ComputeAdler32Table;
extern const PrimitiveDispatchTable<ComputeCrc32cFn> ComputeCrc32cTable;
extern const PrimitiveDispatchTable<ComputeCrc32Fn> ComputeCrc32Table;

PrimitiveStatus ComputeAdler32_T0(const uint8_t* data, int32_t length, uint32_t* value);
PrimitiveStatus ComputeCrc32c_T0(const uint8_t* data, uint32_t length, uint32_t* crc);
PrimitiveStatus ComputeCrc32_T0(const uint8_t* data, int32_t length, uint32_t* crc);

// The slicing tables: table 0 is the bytewise table of the reflected polynomial.
extern const uint32_t (&Crc32cTables)[4][256];
extern const uint32_t (&Crc32Tables)[8][256];
