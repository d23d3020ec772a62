#pragma once
// Checks of converted v210 pictures against the second implementation in
// v210_reference.h, for every entry that makes or reads v210. A 4:2:2
// picture converts its even width (an odd width's last, unpaired pixel is
// not converted), so "the picture" below is that many pixels.
//
// How the reference's samples map onto the conversion's:
// - 8 to 10 bits: the conversion shifts left by 2 over the whole range; the
//   encoder clips to 1..254 first, so for 0 and 255 the expected samples are
//   0 and 0x3FC, and the encoder's own elsewhere.
// - 10 to 8 bits: the conversion drops the two low bits (truncation); the
//   decoder's 10-bit sample shifted right by 2.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/media/media_records.h"
#include "support/v210_reference.h"

namespace v210_checks {

inline bool IsYuy2Order(eZTCC f) { return f == eZTCC_YUY2; }

// The 8-bit samples of a packed 4:2:2 picture (UYVY, HDYC or YUY2) over width pixels.
inline v210_reference::Planes Samples8(eZTCC fcc, const uint8_t* picture, ptrdiff_t step, int32_t width,
                                       int32_t height) {
  v210_reference::Planes p;
  p.width = width;
  p.height = height;
  const int32_t cw = p.ChromaWidth();
  const bool yuy2 = IsYuy2Order(fcc);
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* row = picture + r * step;
    for (int32_t x = 0; x < width; ++x) p.y.push_back(row[x * 2 + (yuy2 ? 0 : 1)]);
    for (int32_t c = 0; c < cw; ++c) {
      p.cb.push_back(row[c * 4 + (yuy2 ? 1 : 0)]);
      p.cr.push_back(row[c * 4 + (yuy2 ? 3 : 2)]);
    }
  }
  return p;
}

inline int32_t ConvertedWidth(int32_t width) { return width & ~1; }

// Bytes of a converted row: what the conversion may write into a target
// row of that format (v210: the groups the converted width reaches; the
// copy of v210 to v210 copies whole blocks of 48 pixels).
inline int32_t WrittenRowBytes(eZTCC source, eZTCC target, int32_t width) {
  const int32_t w = ConvertedWidth(width);
  if (target != eZTCC_v210) return 2 * w;
  if (source == eZTCC_v210) return v210_reference::TightRowBytes(w);
  return (w + 5) / 6 * 16;
}

inline std::string Where(const char* what, int32_t x, int32_t r) {
  return std::string(what) + " at pixel " + std::to_string(x) + " row " + std::to_string(r);
}

// A packed 8-bit 4:2:2 source against the v210 it was converted into.
inline ::testing::AssertionResult PackedMatches(eZTCC fcc, const uint8_t* source, ptrdiff_t sourceStep,
                                                const uint8_t* v210, ptrdiff_t v210Step, int32_t width,
                                                int32_t height) {
  const int32_t w = ConvertedWidth(width);
  if (w == 0) return ::testing::AssertionSuccess();
  const v210_reference::Planes in = Samples8(fcc, source, sourceStep, w, height);
  std::vector<uint8_t> encoded;
  v210_reference::Planes reference, got;
  if (!v210_reference::Encode8(in, &encoded) ||
      !v210_reference::Decode(encoded.data(), v210_reference::TightRowBytes(w), w, height, &reference))
    return ::testing::AssertionFailure() << "the reference refused width " << w;
  if (!v210_reference::Decode(v210, v210Step, w, height, &got))
    return ::testing::AssertionFailure() << "the decoder refused width " << w;
  auto expect = [](uint16_t in8, uint16_t encoded10) -> uint16_t {
    return in8 == 0 ? 0 : in8 == 255 ? 0x3FC : encoded10;
  };
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t x = 0; x < w; ++x)
      if (got.Y(x, r) != expect(in.Y(x, r), reference.Y(x, r)))
        return ::testing::AssertionFailure() << Where("Y", x, r) << ": " << got.Y(x, r) << " from " << in.Y(x, r);
    for (int32_t c = 0; c < w / 2; ++c)
      if (got.Cb(c, r) != expect(in.Cb(c, r), reference.Cb(c, r)) ||
          got.Cr(c, r) != expect(in.Cr(c, r), reference.Cr(c, r)))
        return ::testing::AssertionFailure() << Where("chroma", 2 * c, r) << ": " << got.Cb(c, r) << "," << got.Cr(c, r)
                                             << " from " << in.Cb(c, r) << "," << in.Cr(c, r);
  }
  return ::testing::AssertionSuccess();
}

// A v210 source against the packed 8-bit 4:2:2 picture it was converted into.
inline ::testing::AssertionResult UnpackedMatches(eZTCC fcc, const uint8_t* v210, ptrdiff_t v210Step,
                                                  const uint8_t* target, ptrdiff_t targetStep, int32_t width,
                                                  int32_t height) {
  const int32_t w = ConvertedWidth(width);
  if (w == 0) return ::testing::AssertionSuccess();
  v210_reference::Planes reference;
  if (!v210_reference::Decode(v210, v210Step, w, height, &reference))
    return ::testing::AssertionFailure() << "the decoder refused width " << w;
  const v210_reference::Planes got = Samples8(fcc, target, targetStep, w, height);
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t x = 0; x < w; ++x)
      if (got.Y(x, r) != reference.Y(x, r) >> 2)
        return ::testing::AssertionFailure()
               << Where("Y", x, r) << ": " << got.Y(x, r) << " from " << reference.Y(x, r);
    for (int32_t c = 0; c < w / 2; ++c)
      if (got.Cb(c, r) != reference.Cb(c, r) >> 2 || got.Cr(c, r) != reference.Cr(c, r) >> 2)
        return ::testing::AssertionFailure() << Where("chroma", 2 * c, r);
  }
  return ::testing::AssertionSuccess();
}

// Two v210 pictures hold the same samples.
inline ::testing::AssertionResult SameSamples(const uint8_t* a, ptrdiff_t aStep, const uint8_t* b, ptrdiff_t bStep,
                                              int32_t width, int32_t height) {
  const int32_t w = ConvertedWidth(width);
  if (w == 0) return ::testing::AssertionSuccess();
  v210_reference::Planes x, y;
  if (!v210_reference::Decode(a, aStep, w, height, &x) || !v210_reference::Decode(b, bStep, w, height, &y))
    return ::testing::AssertionFailure() << "the decoder refused width " << w;
  if (x.y != y.y) return ::testing::AssertionFailure() << "luma differs";
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < w / 2; ++c)
      if (x.Cb(c, r) != y.Cb(c, r) || x.Cr(c, r) != y.Cr(c, r))
        return ::testing::AssertionFailure() << Where("chroma", 2 * c, r);
  return ::testing::AssertionSuccess();
}

// The groups a pack writes: bits 30-31 clear, and the pixels of a last
// group past the width repeat the last pixel (its luma and its pair's
// chroma), so the group holds no sample the source does not have.
inline ::testing::AssertionResult LastGroupRepeats(const uint8_t* v210, ptrdiff_t step, int32_t width, int32_t height) {
  const int32_t w = ConvertedWidth(width);
  const int32_t groups = (w + 5) / 6;
  if (w == 0) return ::testing::AssertionSuccess();
  for (int32_t r = 0; r < height; ++r)
    for (int32_t i = 0; i < groups * 4; ++i) {
      uint32_t word;
      std::memcpy(&word, v210 + r * step + 4 * i, 4);
      if (word >> 30) return ::testing::AssertionFailure() << "bits 30-31 of word " << i << " row " << r;
    }
  v210_reference::Planes all;
  if (!v210_reference::Decode(v210, step, groups * 6, height, &all))
    return ::testing::AssertionFailure() << "the decoder refused width " << groups * 6;
  for (int32_t r = 0; r < height; ++r)
    for (int32_t x = w; x < groups * 6; ++x)
      if (all.Y(x, r) != all.Y(w - 1, r) || all.Cb(x / 2, r) != all.Cb((w - 1) / 2, r) ||
          all.Cr(x / 2, r) != all.Cr((w - 1) / 2, r))
        return ::testing::AssertionFailure() << Where("past the width", x, r);
  return ::testing::AssertionSuccess();
}

}  // namespace v210_checks
