// The writers that go through a packed 4:2:2 temporary (planes to UYVY and
// to RGB32) work a few rows at a time and, with a helper, in two row bands:
// they give the bytes and results of the two whole passes run one after the
// other, for pictures that split and pictures too small to, odd widths,
// heights off the strip size and padded rows. An odd width keeps the whole
// passes, whose packed rows overlap in the temporary.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "convert/plane_helper.h"
#include "convert/conversion_status.h"
#include "convert/planar_image.h"
#include "primitives/pixel/pixel_conversions.h"

namespace {

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return v;
}

struct Planes {
  std::vector<uint8_t> y, u, v;
  PlanarImage image{};
};

// Planes of a 4:2:2 picture with padded rows and noise in every byte.
Planes MakePlanes(int32_t w, int32_t h, uint32_t seed) {
  Planes p;
  const int32_t cw = (w + 1) / 2;
  const int32_t ys = w + 7, cs = cw + 3;
  p.y = Noise(static_cast<size_t>(ys) * h, seed);
  p.u = Noise(static_cast<size_t>(cs) * h, seed + 1);
  p.v = Noise(static_cast<size_t>(cs) * h, seed + 2);
  ResetPlanarImage(&p.image);
  p.image.kind = kPlanarImagePlanes;
  p.image.planes[0] = p.y.data();
  p.image.planes[1] = p.u.data();
  p.image.planes[2] = p.v.data();
  p.image.steps[0] = ys;
  p.image.steps[1] = p.image.steps[2] = cs;
  p.image.sizes[0] = {w, h};
  p.image.sizes[1] = p.image.sizes[2] = {cw, h};
  return p;
}

TEST(PlanarWriterThreaded, BandsAndStripsGiveTheBytesOfTheWholePasses) {
  struct Case {
    int32_t w, h;
  } const cases[] = {{1280, 720}, {1279, 721}, {1920, 540}, {640, 409}, {6, 3}, {2, 9}, {1, 1}, {3, 8}, {1282, 17}};
  PlaneHelper helper;
  int index = 0;
  for (const Case& c : cases) {
    for (const eZTCC fcc : {eZTCC_RGB32, eZTCC_ARGB32, eZTCC_UYVY, eZTCC_HDYC}) {
      SCOPED_TRACE(testing::Message() << "case " << index << " fourcc " << static_cast<uint32_t>(fcc));
      Planes p = MakePlanes(c.w, c.h, 0xC0DE + index);
      const bool rgb = fcc == eZTCC_RGB32 || fcc == eZTCC_ARGB32;
      const int32_t step = (rgb ? 4 * c.w : 2 * ((c.w + 1) / 2) * 2) + 12;
      const size_t bytes = static_cast<size_t>(step) * c.h;
      // The oracle: each primitive over the whole picture, as two passes.
      std::vector<uint8_t> expected(bytes, 0x5A), temp(static_cast<size_t>(2 * c.w) * c.h + 64, 0);
      const uint8_t* const planes[3] = {p.image.planes[0], p.image.planes[1], p.image.planes[2]};
      const PrimitiveStatus first = ConvertPlanar422ToYuy2(planes, p.image.steps, temp.data(), 2 * c.w, c.w, c.h);
      PrimitiveStatus whole = first;
      if (first >= 0)
        whole = rgb ? ConvertYuy2ToRgb32(temp.data(), 2 * c.w, expected.data(), step, c.w, c.h, 255)
                    : SwapUyvyToYuy2(temp.data(), 2 * c.w, expected.data(), step, c.w, c.h);
      const HRESULT result = whole < 0 ? HResultOfStatus(whole) : S_OK;
      for (PlaneHelper* h : {static_cast<PlaneHelper*>(nullptr), &helper}) {
        std::vector<uint8_t> got(bytes, 0x5A), scratch(temp.size(), 0);
        ASSERT_EQ(WritePlanarImage(p.image, got.data(), fcc, step, scratch.data(), h), result);
        ASSERT_TRUE(got == expected) << (h ? "with the helper" : "on one thread");
      }
    }
    ++index;
  }
}

TEST(PlanarWriterThreaded, AnEmptyPictureFailsAsTheWholePassesDo) {
  PlaneHelper helper;
  for (const eZTCC fcc : {eZTCC_RGB32, eZTCC_UYVY}) {
    Planes p = MakePlanes(4, 2, 7);
    p.image.sizes[0].height = 0;
    uint8_t target[64] = {}, temp[64] = {};
    const uint8_t* const planes[3] = {p.image.planes[0], p.image.planes[1], p.image.planes[2]};
    const PrimitiveStatus first = ConvertPlanar422ToYuy2(planes, p.image.steps, temp, 8, 4, 0);
    const PrimitiveStatus second = fcc == eZTCC_RGB32 ? ConvertYuy2ToRgb32(temp, 8, target, 16, 4, 0, 255)
                                                      : SwapUyvyToYuy2(temp, 8, target, 8, 4, 0);
    const PrimitiveStatus whole = first < 0 ? first : second;
    const HRESULT expected = whole < 0 ? HResultOfStatus(whole) : S_OK;
    EXPECT_EQ(WritePlanarImage(p.image, target, fcc, fcc == eZTCC_RGB32 ? 16 : 8, temp, &helper), expected);
  }
}

}  // namespace
