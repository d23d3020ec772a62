/*
 * Packs 8-bit UYVY and YUY2 rows into v210 words and unpacks them again, either at 8 bits or at
 * the full 10. The picture functions check their arguments and walk the rows; packing goes through
 * one row routine that handles both byte orders and feeds whole groups of 6 pixels to the group
 * packers. The sample functions handle a single row in stored order and leave all checks of
 * pointers to the caller. Nothing here keeps state between calls.
 */
#include "convert/v210_routines.h"

#include <cstddef>
#include <cstring>

#include "convert/conversion_matrix.h"

namespace {

// Puts three 8-bit samples at bits 2, 12 and 22, the top eight bits of each 10-bit field, so 235
// is stored as 940. Bits 30 and 31 stay zero.
uint32_t Word(uint32_t a, uint32_t b, uint32_t c) { return (a << 2) | (b << 12) | (c << 22); }

// Writing byte by byte gives little-endian order on any processor and needs no alignment of p;
// Load mirrors it.
void Store(uint8_t* p, uint32_t w) {
  p[0] = static_cast<uint8_t>(w);
  p[1] = static_cast<uint8_t>(w >> 8);
  p[2] = static_cast<uint8_t>(w >> 16);
  p[3] = static_cast<uint8_t>(w >> 24);
}

uint32_t Load(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Sample k (0..2) of a word, 8 bits.
uint8_t Sample(uint32_t w, int k) { return static_cast<uint8_t>((w >> (10 * k + 2)) & 0xFF); }

// Packs one row; `yuy2` selects the byte order of the source.
void PackRow(const uint8_t* src, uint8_t* dst, int32_t width, bool yuy2) {
  const int32_t groups = (width + 5) / 6;
  for (int32_t g = 0; g < groups; ++g) {
    const int32_t first = g * 6;
    uint8_t group[12];
    const uint8_t* in = src + static_cast<ptrdiff_t>(first) * 2;
    if (first + 6 > width) {
      // The width ends inside this group: the missing pixels repeat the
      // last one (its luma and its pair's chroma).
      const int32_t last = width - 1;
      for (int32_t p = 0; p < 6; ++p) {
        // Pixels past the width take the last one's place. With width 8 the second group starts at
        // pixel 6 and is filled from pixels 6, 7, 7, 7, 7, 7; pixel 7 has its chroma in the pair
        // at byte 12.
        const int32_t s = first + p < width ? first + p : last;
        const int32_t pair = s / 2 * 4;
        const uint8_t y = src[yuy2 ? s * 2 : s * 2 + 1];
        const uint8_t cb = src[pair + (yuy2 ? 1 : 0)];
        const uint8_t cr = src[pair + (yuy2 ? 3 : 2)];
        // Both pixels of an output pair write its chroma, with equal values, since they come from
        // the same source pair.
        uint8_t* out = group + p / 2 * 4;
        if (yuy2) {
          out[(p & 1) * 2] = y;
          out[1] = cb;
          out[3] = cr;
        } else {
          out[(p & 1) * 2 + 1] = y;
          out[0] = cb;
          out[2] = cr;
        }
      }
      in = group;
    }
    if (yuy2)
      PackYuy2GroupToV210(in, dst + static_cast<ptrdiff_t>(g) * 16);
    else
      PackUyvyGroupToV210(in, dst + static_cast<ptrdiff_t>(g) * 16);
  }
}

// Each row writes 16 bytes per started group, so 8 pixels write 32 bytes and the rest of the
// 128-byte block keeps what it held. Offsets are signed, so a negative step walks the picture
// upwards.
PrimitiveStatus PackPicture(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                            int32_t height, bool yuy2) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  for (int32_t r = 0; r < height; ++r)
    PackRow(src + static_cast<ptrdiff_t>(r) * srcStep, dst + static_cast<ptrdiff_t>(r) * dstStep, width, yuy2);
  return StatusOk;
}

}  // namespace

void PackUyvyGroupToV210(const uint8_t* s, uint8_t* v) {
  // Cb0 Y0 Cr0 Y1 Cb1 Y2 Cr1 Y3 Cb2 Y4 Cr2 Y5
  Store(v, Word(s[0], s[1], s[2]));
  Store(v + 4, Word(s[3], s[4], s[5]));
  Store(v + 8, Word(s[6], s[7], s[8]));
  Store(v + 12, Word(s[9], s[10], s[11]));
}

// Picks the bytes out of YUY2 order so that the words hold the same sequence as from UYVY: Cb0 Y0
// Cr0, Y1 Cb1 Y2, Cr1 Y3 Cb2, Y4 Cr2 Y5.
void PackYuy2GroupToV210(const uint8_t* s, uint8_t* v) {
  // Y0 Cb0 Y1 Cr0 Y2 Cb1 Y3 Cr1 Y4 Cb2 Y5 Cr2
  Store(v, Word(s[1], s[0], s[3]));
  Store(v + 4, Word(s[2], s[5], s[4]));
  Store(v + 8, Word(s[7], s[6], s[9]));
  Store(v + 12, Word(s[8], s[11], s[10]));
}

// The three unpackers build on each other: two pixels need the first 8 source bytes, four need 12
// and a whole group 16. A partial group thus reads no words beyond those it needs.
void UnpackV210Group(const uint8_t* v, uint8_t* u) {
  UnpackV210FourPixels(v, u);
  const uint32_t w2 = Load(v + 8), w3 = Load(v + 12);
  u[8] = Sample(w2, 2);   // Cb2
  u[9] = Sample(w3, 0);   // Y4
  u[10] = Sample(w3, 1);  // Cr2
  u[11] = Sample(w3, 2);  // Y5
}

void UnpackV210FourPixels(const uint8_t* v, uint8_t* u) {
  UnpackV210TwoPixels(v, u);
  const uint32_t w1 = Load(v + 4), w2 = Load(v + 8);
  u[4] = Sample(w1, 1);  // Cb1
  u[5] = Sample(w1, 2);  // Y2
  u[6] = Sample(w2, 0);  // Cr1
  u[7] = Sample(w2, 1);  // Y3
}

void UnpackV210TwoPixels(const uint8_t* v, uint8_t* u) {
  const uint32_t w0 = Load(v), w1 = Load(v + 4);
  u[0] = Sample(w0, 0);  // Cb0
  u[1] = Sample(w0, 1);  // Y0
  u[2] = Sample(w0, 2);  // Cr0
  u[3] = Sample(w1, 0);  // Y1
}

PrimitiveStatus ConvertUyvyToV210(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                  int32_t height) {
  return PackPicture(src, srcStep, dst, dstStep, width, height, false);
}

PrimitiveStatus ConvertYuy2ToV210(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                  int32_t height) {
  return PackPicture(src, srcStep, dst, dstStep, width, height, true);
}

PrimitiveStatus ConvertV210ToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                  int32_t height) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  // Width 10 gives one whole group and 4 further pixels. A remainder of 5 is handled as 4, and 1
  // as none, so pixels are written in pairs.
  const int32_t groups = width / 6, rest = width % 6;
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* in = src + static_cast<ptrdiff_t>(r) * srcStep;
    uint8_t* out = dst + static_cast<ptrdiff_t>(r) * dstStep;
    for (int32_t g = 0; g < groups; ++g) UnpackV210Group(in + g * 16, out + g * 12);
    if (rest >= 4)
      UnpackV210FourPixels(in + groups * 16, out + groups * 12);
    else if (rest >= 2)
      UnpackV210TwoPixels(in + groups * 16, out + groups * 12);
  }
  return StatusOk;
}

PrimitiveStatus CopyImageV210(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                              int32_t height) {
  if (!src || !dst) return StatusNullPointer;
  if (width < 1 || height < 1) return StatusBadSize;
  // Both steps must have room for whole blocks: 1280 pixels round up to 27 blocks, 3456 bytes.
  const int32_t rowBytes = V210RowBytes(width);
  for (int32_t r = 0; r < height; ++r)
    CopyBytesGuarded(dst + static_cast<ptrdiff_t>(r) * dstStep, src + static_cast<ptrdiff_t>(r) * srcStep, rowBytes);
  return StatusOk;
}

void UnpackV210Samples(const uint8_t* v210, uint16_t* samples, int32_t width) {
  // An odd width still yields its last pair in full: width 7 gives 16 samples, the last in word 5,
  // field 0.
  const int32_t count = 4 * ((width + 1) / 2);
  for (int32_t i = 0; i < count; ++i)
    samples[i] = static_cast<uint16_t>((Load(v210 + (i / 3) * 4) >> (10 * (i % 3))) & 0x3FF);
}

void PackV210Samples(const uint16_t* samples, uint8_t* v210, int32_t width) {
  if (width < 1) return;
  const int32_t pairs = (width + 1) / 2;
  // Sample i of the stored order, the row's last pixel standing in past the width.
  auto at = [&](int32_t i) -> uint32_t {
    // In each stored four, k 1 and 3 are luma and k 0 and 2 chroma, so luma is clamped by pixel
    // and chroma by pair. With width 7, sample 15 (pixel 7) reads samples[13], the luma of pixel
    // 6, and sample 16 reads samples[12]. The mask keeps stray high bits out of the neighbouring
    // fields.
    const int32_t pair = i / 4, k = i % 4;
    if (k == 1 || k == 3) {
      int32_t pixel = 2 * pair + (k == 3 ? 1 : 0);
      if (pixel >= width) pixel = width - 1;
      return samples[(pixel / 2) * 4 + (pixel & 1 ? 3 : 1)] & 0x3FFu;
    }
    return samples[(pair < pairs ? pair : pairs - 1) * 4 + k] & 0x3FFu;
  };
  const int32_t words = (width + 5) / 6 * 4;
  for (int32_t w = 0; w < words; ++w)
    Store(v210 + static_cast<ptrdiff_t>(w) * 4, at(3 * w) | at(3 * w + 1) << 10 | at(3 * w + 2) << 20);
}
