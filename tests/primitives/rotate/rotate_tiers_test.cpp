// The rotation's tier builds against the reference build, for every layout
// and sample type the angle driver accepts: statuses, every written byte,
// the untouched rest of the destination and the caller's plane arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/rotate/rotate_image.h"
#include "primitives/tiers/rotate/rotate_tiers.h"
#include "rotate_test_image.h"

using rotate_test::AllLayoutCodes;
using rotate_test::TestImage;
using rotate_test::TypeName;

namespace {

using RunRotateFn = PrimitiveStatus (*)(const void*, ImageSize, int32_t, ImageRect, void*, int32_t, ImageRect, int32_t,
                                        double, double, double, int32_t);
constexpr RunRotateFn TierBuilds[] = {RunRotateImage_T1, RunRotateImage_T2, RunRotateImage_T3, RunRotateImage_T4,
                                      RunRotateImage_T5};

struct RotateCase {
  const char* what;
  int32_t srcW, srcH;
  ImageRect roi, rect;
  double angle, xShift, yShift;
  int32_t interpolation;
  bool blended;  // the linear kernel runs: values within the last unit of the reference
};

const int32_t Blend = static_cast<int32_t>(EdgeBlendFlag);

// Destinations are 24 x 24; the region's turned box lies partly outside the
// rectangle in several cases so that clipping shows.
const RotateCase RotateCases[] = {
    {"quarter", 7, 5, {0, 0, 7, 5}, {1, 1, 22, 22}, 90, 2, 9, InterpolationNearest, false},
    {"quarter back", 7, 5, {1, 1, 9, 9}, {0, 0, 6, 24}, -90, 7, 0, 3, false},
    {"half clipped", 9, 6, {0, 0, 9, 6}, {2, 2, 5, 20}, 180, 9, 7, InterpolationLinear, false},
    {"one pixel turn", 3, 3, {2, 2, 1, 1}, {0, 0, 24, 24}, 270, 4, 4, InterpolationNearest, false},
    {"quarter half pixel", 8, 6, {0, 0, 8, 6}, {0, 0, 24, 24}, 90, 3.5, 12, InterpolationLinear, true},
    {"nearest", 11, 9, {1, 0, 9, 9}, {1, 2, 21, 20}, 30, 6.2, 9.7, InterpolationNearest, false},
    {"nearest mirror angle", 10, 7, {0, 0, 10, 7}, {0, 0, 24, 24}, 200.5, 17.3, 15.1, InterpolationNearest, false},
    {"identity shifted", 9, 7, {0, 0, 9, 7}, {0, 0, 24, 24}, 360, 3, 4, InterpolationNearest | Blend, false},
    {"linear", 12, 9, {0, 0, 12, 9}, {0, 0, 24, 24}, 33, 5.1, 10.3, InterpolationLinear, true},
    {"cubic", 12, 10, {1, 1, 10, 8}, {0, 0, 24, 24}, 321, 4.4, 8.8, InterpolationCubicLagrange, true},
    {"cubic as linear", 3, 9, {0, 0, 3, 9}, {0, 0, 24, 24}, 15, 8, 6, InterpolationCubicLagrange, true},
    {"edge pass", 10, 10, {0, 0, 10, 10}, {1, 1, 20, 20}, 45, 11, 3.5, InterpolationLinear | Blend, true},
    {"bad mode", 8, 8, {0, 0, 8, 8}, {0, 0, 24, 24}, 10, 4, 4, 3, false},
    {"fade flag", 8, 8, {0, 0, 8, 8}, {0, 0, 24, 24}, 10, 4, 4, 0x40000002, false},
    {"region too small", 8, 8, {7, 0, 4, 4}, {0, 0, 24, 24}, 10, 4, 4, InterpolationLinear, false},
    {"region outside", 8, 8, {8, 0, 4, 4}, {0, 0, 24, 24}, 10, 4, 4, InterpolationLinear, false},
    {"no overlap", 8, 8, {0, 0, 8, 8}, {20, 20, 4, 4}, 10, -40, 4, InterpolationLinear, false},
    {"exact no overlap", 8, 8, {0, 0, 8, 8}, {20, 20, 4, 4}, 90, 0, 0, InterpolationNearest, false},
    {"bad size", 8, 8, {0, -1, 8, 8}, {0, 0, 24, 24}, 90, 0, 7, InterpolationNearest, false},
};

struct Outcome {
  PrimitiveStatus status;
  TestImage image;
};

Outcome RunOnCopies(RunRotateFn run, int32_t code, const RotateCase& s, const TestImage& src, const TestImage& dst) {
  TestImage in(src), out(dst);
  void* srcPlanes[4] = {};
  void* dstPlanes[4] = {};
  std::memcpy(srcPlanes, in.Planes(), sizeof(srcPlanes));
  std::memcpy(dstPlanes, out.Planes(), sizeof(dstPlanes));
  const PrimitiveStatus status = run(in.Arg(), {s.srcW, s.srcH}, in.Step(), s.roi, out.Arg(), out.Step(), s.rect, code,
                                     s.angle, s.xShift, s.yShift, s.interpolation);
  EXPECT_EQ(std::memcmp(srcPlanes, in.Planes(), sizeof(srcPlanes)), 0) << s.what;
  EXPECT_EQ(std::memcmp(dstPlanes, out.Planes(), sizeof(dstPlanes)), 0) << s.what;
  EXPECT_TRUE(out.GuardsIntact()) << s.what;
  return {status, out};
}

// Elements that differ from the reference by more than the last unit (8- and
// 16-bit samples) or a few single-precision roundings (float samples).
int32_t FarElements(TestImage& got, TestImage& reference) {
  int32_t far = 0;
  for (int32_t y = 0; y < got.Height(); ++y)
    for (int32_t x = 0; x < got.Width(); ++x)
      for (int32_t e = 0; e < got.Channels(); ++e) {
        // Unwritten elements hold random bytes, NaNs among them.
        if (std::memcmp(got.ElementAddress(x, y, e), reference.ElementAddress(x, y, e), got.ElementBytes()) == 0)
          continue;
        const double a = got.Get(x, y, e), b = reference.Get(x, y, e);
        const double bound = got.Type() == RotateSampleF32 ? 1e-3 : 1.0;
        if (!(std::fabs(a - b) <= bound)) ++far;
      }
  return far;
}

// Every tier gives the same status and bytes; against the reference, the
// same status and bytes where nothing is blended (exact turns, nearest,
// failures), and values within the last unit where the linear kernels ran.
TEST(RotateTiers, EveryTierMatchesTheReferenceForEveryLayoutAndType) {
  std::mt19937 rng(17);
  for (int32_t index = 0; index < RotateTableSize; ++index) {
    const int32_t code = AllLayoutCodes(index);
    for (const RotateCase& s : RotateCases) {
      TestImage src(code, s.srcW, s.srcH), dst(code, 24, 24);
      src.FillRandomValues(rng, RotateTypeOf(code) == RotateSampleU16 ? 65535 : 255);
      dst.FillRandomBytes(rng);
      Outcome reference = RunOnCopies(RunRotateImage, code, s, src, dst);
      Outcome first = RunOnCopies(TierBuilds[0], code, s, src, dst);
      const std::string where =
          std::string(s.what) + ", " + TypeName(RotateTypeOf(code)) + " layout " + std::to_string(RotateLayoutOf(code));
      EXPECT_EQ(first.status, reference.status) << where;
      if (s.blended) {
        EXPECT_EQ(FarElements(first.image, reference.image), 0) << where;
      } else {
        EXPECT_TRUE(first.image.Snapshot() == reference.image.Snapshot()) << where;
      }
      for (int32_t tier = 2; tier <= 5; ++tier) {
        const Outcome got = RunOnCopies(TierBuilds[tier - 1], code, s, src, dst);
        EXPECT_EQ(got.status, first.status) << where << ", tier " << tier;
        EXPECT_TRUE(got.image.Snapshot() == first.image.Snapshot()) << where << ", tier " << tier;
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
        EXPECT_TRUE(got.image.Snapshot() == dst.Snapshot()) << s.what;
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
        EXPECT_EQ(run(srcPlanes, {8, 8}, src.Step(), {0, 0, 8, 8}, dstPlanes, dst.Step(), {0, 0, 24, 24}, code, angle,
                      3, 9, InterpolationLinear),
                  StatusNullPointer)
            << missing << " " << angle;
    }
}

int allocationsLeft = 0;
void* AllocThenFail(size_t bytes) { return allocationsLeft-- > 0 ? std::malloc(bytes) : nullptr; }

// The span table is the first allocation of a rotation, the cubic kernels'
// position block the second; without either the rotation reports the
// shortage and writes nothing. A shortage is an error, not the warning that
// the rotated region misses the destination.
TEST(RotateTiers, CubicWorkBlockShortageReportsNoMemory) {
  const int32_t code = MakeRotateLayoutCode(RotateLayoutC4, RotateSampleU8);
  TestImage src(code, 8, 8), dst(code, 16, 16);
  std::mt19937 rng(3);
  src.FillRandomValues(rng, 255);
  const auto before = dst.Snapshot();
  for (int granted : {0, 1}) {
    for (RunRotateFn run : TierBuilds) {
      void* (*saved)(size_t) = AllocHook;
      AllocHook = AllocThenFail;
      allocationsLeft = granted;
      const PrimitiveStatus status = run(src.Arg(), {8, 8}, src.Step(), {0, 0, 8, 8}, dst.Arg(), dst.Step(),
                                         {0, 0, 16, 16}, code, 30, 4, 2, InterpolationCubicLagrange);
      AllocHook = saved;
      EXPECT_EQ(status, StatusNoMemory) << granted;
      EXPECT_TRUE(dst.Unchanged(before));
    }
  }
}

}  // namespace
