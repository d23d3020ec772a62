/*
 * Holds the table of 16-byte masks, byte selectors and integer ones that vector code picks from by
 * enumerator. An enumerator's value is its row's position in the table, so the two lists must
 * change together. The two helper macros exist only while the table is written.
 */
#pragma once
// The constant rows of the filter's vector kernels. Internal linkage: every
// tier's object has its own copy.
#include <cstdint>

namespace {

enum FilterConstantRow : int {
  kFilterZero = 0,
  kFilterFourthByte = 1,
  kFilterFirstThreeBytes = 2,
  kFilterPairs1Byte0 = 3,  // words of bytes 0,1,1,2,2,3,3,4
  kFilterPairs1Byte2 = 4,  // 2,3,3,4,4,5,5,6
  kFilterPairs1Byte3 = 5,  // 3,4,4,5,5,6,6,7
  kFilterSingle0 = 6,      // 0,-,1,-,2,-,3,-
  kFilterSingle2 = 7,      // 2,-,3,-,4,-,5,-
  kFilterSingle4 = 8,      // 4,-,5,-,6,-,7,-
  // Joins byte i with byte i + 3, the same channel one 3-byte pixel on: 0 with 3, then 1 with 4.
  kFilterPairs3Byte = 9,   // 0,3,1,4,2,5,3,6
  kFilterPairs4Byte = 10,  // 0,4,1,5,2,6,3,7
  kFilterOnes = 11,
  kFilterPairSamples16 = 12,
  kFilterSamples16Low = 13,
};

// A byte shuffle writes zero where the index has its top bit set, so ZT_W(3), the bytes 3 and
// 0xFF, yields source byte 3 widened to a 16-bit word.
#define ZT_W(b) (b), 0xFF
#define ZT_Z 0xFF, 0xFF
alignas(16) const uint8_t kFilterKernelConstants[14][16] = {
    {0},
    {0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF},
    {0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0},
    {ZT_W(0), ZT_W(1), ZT_W(1), ZT_W(2), ZT_W(2), ZT_W(3), ZT_W(3), ZT_W(4)},
    {ZT_W(2), ZT_W(3), ZT_W(3), ZT_W(4), ZT_W(4), ZT_W(5), ZT_W(5), ZT_W(6)},
    {ZT_W(3), ZT_W(4), ZT_W(4), ZT_W(5), ZT_W(5), ZT_W(6), ZT_W(6), ZT_W(7)},
    {ZT_W(0), ZT_Z, ZT_W(1), ZT_Z, ZT_W(2), ZT_Z, ZT_W(3), ZT_Z},
    {ZT_W(2), ZT_Z, ZT_W(3), ZT_Z, ZT_W(4), ZT_Z, ZT_W(5), ZT_Z},
    {ZT_W(4), ZT_Z, ZT_W(5), ZT_Z, ZT_W(6), ZT_Z, ZT_W(7), ZT_Z},
    {ZT_W(0), ZT_W(3), ZT_W(1), ZT_W(4), ZT_W(2), ZT_W(5), ZT_W(3), ZT_W(6)},
    {ZT_W(0), ZT_W(4), ZT_W(1), ZT_W(5), ZT_W(2), ZT_W(6), ZT_W(3), ZT_W(7)},
    {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
    {0, 1, 2, 3, 2, 3, 4, 5, 4, 5, 6, 7, 6, 7, 8, 9},
    {4, 5, 0xFF, 0xFF, 6, 7, 0xFF, 0xFF, 8, 9, 0xFF, 0xFF, 10, 11, 0xFF, 0xFF},
};
#undef ZT_W
#undef ZT_Z

}  // namespace
