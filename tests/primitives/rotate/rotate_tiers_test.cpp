// The rotation's tier builds against the reference build, for every layout
// and sample type the angle driver accepts: statuses, every written byte,
// the untouched rest of the destination and the caller's plane arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "primitives/rotate/rotate_image.h"
#include "primitives/tiers/rotate/rotate_tiers.h"
#include "rotate_test_image.h"

using rotate_test::AllLayoutCodes;
using rotate_test::TestImage;
using rotate_test::TypeName;

namespace {

using RunRotateFn = PrimitiveStatus (*)(const void*, ImageSize, int32_t, ImageRect, void*, int32_t, ImageRect,
                                        int32_t, double, double, double, int32_t);
constexpr RunRotateFn TierBuilds[] = {RunRotateImage_T1, RunRotateImage_T2, RunRotateImage_T3, RunRotateImage_T4,
                                      RunRotateImage_T5};

struct RotateCase {
  const char* what;
  int32_t srcW, srcH;
  ImageRect roi, rect;
  double angle, xShift, yShift;
  int32_t interpolation;
};

const int32_t Blend = static_cast<int32_t>(EdgeBlendFlag);

// Destinations are 24 x 24; the region's turned box lies partly outside the
// rectangle in several cases so that clipping shows.
const RotateCase RotateCases[] = {
    {"quarter", 7, 5, {0, 0, 7, 5}, {1, 1, 22, 22}, 90, 2, 9, InterpolationNearest},
    {"quarter back", 7, 5, {1, 1, 9, 9}, {0, 0, 6, 24}, -90, 7, 0, 3},
    {"half clipped", 9, 6, {0, 0, 9, 6}, {2, 2, 5, 20}, 180, 9, 7, InterpolationLinear},
    {"one pixel turn", 3, 3, {2, 2, 1, 1}, {0, 0, 24, 24}, 270, 4, 4, InterpolationNearest},
    {"quarter half pixel", 8, 6, {0, 0, 8, 6}, {0, 0, 24, 24}, 90, 3.5, 12, InterpolationLinear},
    {"nearest", 11, 9, {1, 0, 9, 9}, {1, 2, 21, 20}, 30, 6.2, 9.7, InterpolationNearest},
    {"nearest mirror angle", 10, 7, {0, 0, 10, 7}, {0, 0, 24, 24}, 200.5, 17.3, 15.1, InterpolationNearest},
    {"identity shifted", 9, 7, {0, 0, 9, 7}, {0, 0, 24, 24}, 360, 3, 4, InterpolationNearest | Blend},
    {"linear", 12, 9, {0, 0, 12, 9}, {0, 0, 24, 24}, 33, 5.1, 10.3, InterpolationLinear},
    {"cubic", 12, 10, {1, 1, 10, 8}, {0, 0, 24, 24}, 321, 4.4, 8.8, InterpolationCubicLagrange},
    {"cubic as linear", 3, 9, {0, 0, 3, 9}, {0, 0, 24, 24}, 15, 8, 6, InterpolationCubicLagrange},
    {"edge pass", 10, 10, {0, 0, 10, 10}, {1, 1, 20, 20}, 45, 11, 3.5, InterpolationLinear | Blend},
    {"bad mode", 8, 8, {0, 0, 8, 8}, {0, 0, 24, 24}, 10, 4, 4, 3},
    {"fade flag", 8, 8, {0, 0, 8, 8}, {0, 0, 24, 24}, 10, 4, 4, 0x40000002},
    {"region too small", 8, 8, {7, 0, 4, 4}, {0, 0, 24, 24}, 10, 4, 4, InterpolationLinear},
    {"region outside", 8, 8, {8, 0, 4, 4}, {0, 0, 24, 24}, 10, 4, 4, InterpolationLinear},
    {"no overlap", 8, 8, {0, 0, 8, 8}, {20, 20, 4, 4}, 10, -40, 4, InterpolationLinear},
    {"exact no overlap", 8, 8, {0, 0, 8, 8}, {20, 20, 4, 4}, 90, 0, 0, InterpolationNearest},
    {"bad size", 8, 8, {0, -1, 8, 8}, {0, 0, 24, 24}, 90, 0, 7, InterpolationNearest},
};

struct Outcome {
  PrimitiveStatus status;
  std::vector<std::vector<uint8_t>> bytes;
};

Outcome RunOnCopies(RunRotateFn run, int32_t code, const RotateCase& s, const TestImage& src, const TestImage& dst) {
  TestImage in(src), out(dst);
  void* srcPlanes[4] = {};
  void* dstPlanes[4] = {};
  std::memcpy(srcPlanes, in.Planes(), sizeof(srcPlanes));
  std::memcpy(dstPlanes, out.Planes(), sizeof(dstPlanes));
  const PrimitiveStatus status = run(in.Arg(), {s.srcW, s.srcH}, in.Step(), s.roi, out.Arg(), out.Step(), s.rect,
                                     code, s.angle, s.xShift, s.yShift, s.interpolation);
  EXPECT_EQ(std::memcmp(srcPlanes, in.Planes(), sizeof(srcPlanes)), 0) << s.what;
  EXPECT_EQ(std::memcmp(dstPlanes, out.Planes(), sizeof(dstPlanes)), 0) << s.what;
  EXPECT_TRUE(out.GuardsIntact()) << s.what;
  return {status, out.Snapshot()};
}

TEST(RotateTiers, EveryTierMatchesTheReferenceForEveryLayoutAndType) {
  std::mt19937 rng(17);
  for (int32_t index = 0; index < RotateTableSize; ++index) {
    const int32_t code = AllLayoutCodes(index);
    for (const RotateCase& s : RotateCases) {
      TestImage src(code, s.srcW, s.srcH), dst(code, 24, 24);
      src.FillRandomValues(rng, RotateTypeOf(code) == RotateSampleU16 ? 65535 : 255);
      dst.FillRandomBytes(rng);
      const Outcome reference = RunOnCopies(RunRotateImage, code, s, src, dst);
      for (int32_t tier = 1; tier <= 5; ++tier) {
        const std::string where = std::string(s.what) + ", " + TypeName(RotateTypeOf(code)) + " layout " +
                                  std::to_string(RotateLayoutOf(code)) + ", tier " + std::to_string(tier);
        const Outcome got = RunOnCopies(TierBuilds[tier - 1], code, s, src, dst);
        EXPECT_EQ(got.status, reference.status) << where;
        EXPECT_TRUE(got.bytes == reference.bytes) << where;
      }
    }
  }
}

TEST(RotateTiers, FailuresWriteNothing) {
  std::mt19937 rng(5);
  const int32_t code = MakeRotateLayoutCode(RotateLayoutP4, RotateSampleU16);
  for (const RotateCase& s : RotateCases) {
    TestImage src(code, s.srcW, s.srcH), dst(code, 24, 24);
    src.FillRandomValues(rng, 65535);
    dst.FillRandomBytes(rng);
    for (RunRotateFn run : TierBuilds) {
      const Outcome got = RunOnCopies(run, code, s, src, dst);
      if (got.status != StatusOk) {
        EXPECT_TRUE(got.bytes == dst.Snapshot()) << s.what;
      }
    }
  }
}

TEST(RotateTiers, NullPlanesAreRefusedInOrder) {
  const int32_t code = MakeRotateLayoutCode(RotateLayoutP3, RotateSampleF32);
  TestImage src(code, 8, 8), dst(code, 24, 24);
  for (int32_t missing = 0; missing < 6; ++missing)
    for (double angle : {90.0, 10.0}) {
      void* srcPlanes[4] = {};
      void* dstPlanes[4] = {};
      std::memcpy(srcPlanes, src.Planes(), sizeof(srcPlanes));
      std::memcpy(dstPlanes, dst.Planes(), sizeof(dstPlanes));
      (missing < 3 ? srcPlanes[missing] : dstPlanes[missing - 3]) = nullptr;
      for (RunRotateFn run : TierBuilds)
        EXPECT_EQ(run(srcPlanes, {8, 8}, src.Step(), {0, 0, 8, 8}, dstPlanes, dst.Step(), {0, 0, 24, 24}, code,
                      angle, 3, 9, InterpolationLinear),
                  StatusNullPointer)
            << missing << " " << angle;
    }
}

}  // namespace
