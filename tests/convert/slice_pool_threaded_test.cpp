#include "convert/slice_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "convert/conversion_workspace.h"
#include "convert/sliced_conversion.h"
#include "picture_support.h"

namespace {

using namespace convert_test;

// A small conversion job for the pool's conversion kind.
struct SmallJob {
  SmallJob()
      : sp(Props(eZTCC_UYVY, 16, 12)), tp(Props(eZTCC_YUY2, 16, 12)), src(PictureBytes(sp)), dst(PictureBytes(tp)) {
    FillRandom(sp, src.Data(), 2);
    request.sourceProps = sp;
    request.targetProps = tp;
    request.source = src.Data();
    request.target = dst.Data();
  }
  K_VID_PROPS sp, tp;
  GuardedBuffer src, dst;
  ConversionRequest request{};
};

TEST(SlicePoolThreaded, ReusesWorkersAndRestartsOnACountChange) {
  SlicePool pool;
  SmallJob job;
  ASSERT_EQ(pool.CreateSlicePool(SliceWorkerKind::Conversion, &job.request, false, 3, 4), S_OK);
  const DWORD first = pool.WorkerThreadId(0);
  ASSERT_NE(first, 0u);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(pool.CreateSlicePool(SliceWorkerKind::Conversion, &job.request, false, 3, 4), S_OK);
    ASSERT_EQ(pool.WorkerThreadId(0), first);
  }
  // A completed synchronous job: the job pointer is already cleared.
  EXPECT_EQ(pool.Wait(INFINITE), S_FALSE);
  ASSERT_EQ(pool.CreateSlicePool(SliceWorkerKind::Conversion, &job.request, false, 2, 4), S_OK);
  EXPECT_EQ(pool.Count(), 2);
  EXPECT_NE(pool.WorkerThreadId(0), first);
  pool.Stop(INFINITE, false);
  EXPECT_FALSE(pool.HasWorkers());
  EXPECT_EQ(pool.Wait(0), E_UNEXPECTED);
  EXPECT_EQ(pool.Count(), 2);
}

TEST(SlicePoolThreaded, RefusalsAndFailedStarts) {
  SlicePool pool;
  EXPECT_EQ(pool.CreateSlicePool(SliceWorkerKind::Conversion, nullptr, false, 2, 4), E_INVALIDARG);
  EXPECT_FALSE(pool.HasWorkers());
  pool.Stop(INFINITE, false);  // never started: nothing to do
  EXPECT_EQ(pool.Wait(0), E_UNEXPECTED);

  SmallJob job;
  InjectSliceWorkerStartFailures(1);
  EXPECT_EQ(pool.CreateSlicePool(SliceWorkerKind::Conversion, &job.request, false, 3, 4), E_OUTOFMEMORY);
  EXPECT_FALSE(pool.HasWorkers());
  EXPECT_EQ(pool.CreateSlicePool(SliceWorkerKind::Conversion, &job.request, false, 3, 4), S_OK);

  // The lowest failed slice is reported: RGB to v210 fails in every slice.
  const K_VID_PROPS rgb = Props(eZTCC_RGB32, 12, 8), v210 = Props(eZTCC_v210, 12, 8);
  GuardedBuffer r(PictureBytes(rgb)), v(PictureBytes(v210));
  ConversionRequest bad{};
  bad.sourceProps = rgb;
  bad.targetProps = v210;
  bad.source = r.Data();
  bad.target = v.Data();
  EXPECT_EQ(pool.CreateSlicePool(SliceWorkerKind::Conversion, &bad, false, 3, 4), E_FAIL);
}

TEST(SlicePoolThreaded, AutomaticCountFollowsTheThreadsAffinity) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
  if (CPU_COUNT(&saved) < 2) GTEST_SKIP() << "needs two processors";
  cpu_set_t two;
  CPU_ZERO(&two);
  int taken = 0;
  for (int c = 0; c < CPU_SETSIZE && taken < 2; ++c)
    if (CPU_ISSET(c, &saved)) {
      CPU_SET(c, &two);
      ++taken;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof(two), &two), 0);
  EXPECT_EQ(AutomaticSliceCount(4), 2);
  EXPECT_EQ(AutomaticSliceCount(1), 1);
  ConversionWorkspace workspace;
  SmallJob job;
  EXPECT_EQ(workspace.ConvertPixelFormatSliced(job.src.Data(), job.dst.Data(), &job.sp, &job.tp), S_OK);
  EXPECT_EQ(workspace.m_slicePool.Count(), 2);
  ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
  EXPECT_EQ(AutomaticSliceCount(4), std::min(4, CPU_COUNT(&saved)));
}

// The pool's conversion equals the one pass byte for byte for every pair of
// formats the sliced conversion takes, at worker counts below, at and above
// four, with odd and bottom-up heights and pictures of fewer rows than workers.
TEST(SlicePoolThreaded, EveryPairEqualsTheOnePassAtEveryCount) {
  const eZTCC formats[] = {eZTCC_RGB32, eZTCC_ARGB32, eZTCC_RGB24, eZTCC_UYVY, eZTCC_HDYC, eZTCC_YUY2, eZTCC_v210};
  struct Shape {
    int32_t width, height;
  };
  const Shape shapes[] = {{1920, 61}, {38, 7}, {38, -13}, {22, 3}};
  const int32_t counts[] = {2, 3, 4, 5, 8};
  SlicePool pool;
  int32_t sliced = 0;
  for (const Shape& shape : shapes) {
    for (eZTCC s : formats) {
      for (eZTCC t : formats) {
        const int32_t h = shape.height;
        const K_VID_PROPS sp = Props(s, shape.width, IsRgbPacked(s) ? h : std::abs(h));
        const K_VID_PROPS tp = Props(t, shape.width, IsRgbPacked(t) ? -h : std::abs(h));
        if (!ShouldSliceConversion(sp, tp)) continue;
        GuardedBuffer src(PictureBytes(sp));
        FillRandom(sp, src.Data(), 31);
        GuardedBuffer once(PictureBytes(tp), 0x5a);
        const HRESULT expected = RunSlicesOnThreadPool(src.Data(), once.Data(), &sp, &tp, 1);
        for (int32_t n : counts) {
          SCOPED_TRACE(testing::Message() << FccName(s) << " -> " << FccName(t) << " " << shape.width << " x " << h
                                          << ", " << n << " workers");
          GuardedBuffer pooled(PictureBytes(tp), 0x5a);
          ConversionRequest request{};
          request.sourceProps = sp;
          request.targetProps = tp;
          request.source = src.Data();
          request.target = pooled.Data();
          ASSERT_EQ(pool.CreateSlicePool(SliceWorkerKind::Conversion, &request, false, n, 4), expected);
          ASSERT_TRUE(pooled.GuardsIntact());
          ASSERT_EQ(pooled.Bytes(), once.Bytes());
        }
        ++sliced;
      }
    }
  }
  EXPECT_EQ(sliced, 4 * 38);  // 7 x 7 pairs less the 7 same ones and HDYC/UYVY, RGB32/ARGB32 both ways
}

// Source and target of other heights (and widths): the one pass converts
// display row y of the target from display row y of the source for the rows
// of the lower picture and leaves the taller target's other rows alone; the
// pool at every worker count, the calling thread's slices and the
// workspace's automatic count give those bytes. Bottom-up and top-down RGB
// on either side; 4:2:0 pictures have no cell and are refused at every count.
TEST(SlicePoolThreaded, OtherHeightsEqualTheOnePassAtEveryCount) {
  // A 4:2:0 picture's bytes: its luma rows and (h + 1) / 2 chroma rows.
  auto Bytes420 = [](const K_VID_PROPS& p) {
    const size_t luma = PictureBytes(p);
    return IsPlanarFourCC(p.fccType)
               ? luma + static_cast<size_t>(std::abs(p.nRowBytes)) * ((std::abs(p.nHeight) + 1) / 2)
               : luma;
  };
  const eZTCC formats[] = {eZTCC_RGB32, eZTCC_RGB24, eZTCC_UYVY, eZTCC_HDYC,
                           eZTCC_YUY2,  eZTCC_v210,  eZTCC_NV12, eZTCC_I420};
  struct Shape {
    int32_t sw, sh, tw, th;  // RGB heights as stored: above 0 bottom-up
  };
  const Shape shapes[] = {{64, 80, 64, 40},  {64, 40, 64, 80}, {18, 487, 18, 486}, {18, 486, 18, -487},
                          {38, -13, 38, 7},  {38, 7, 38, 13},  {22, 1, 22, 9},     {22, 9, 22, -1},
                          {48, 61, 26, -17}, {26, 17, 48, 61}, {16, 3, 16, 1}};
  const int32_t counts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 13};
  struct Case {
    K_VID_PROPS sp, tp;
    std::unique_ptr<GuardedBuffer> src;
    std::vector<uint8_t> once;
    HRESULT expected;
  };
  std::vector<Case> cases;
  for (const Shape& shape : shapes) {
    for (eZTCC s : formats) {
      for (eZTCC t : formats) {
        Case c;
        c.sp = Props(s, shape.sw, IsRgbPacked(s) ? shape.sh : std::abs(shape.sh));
        c.tp = Props(t, shape.tw, IsRgbPacked(t) ? shape.th : std::abs(shape.th));
        c.src = std::make_unique<GuardedBuffer>(Bytes420(c.sp), 0x33);
        if (!IsPlanarFourCC(s)) FillRandom(c.sp, c.src->Data(), 47);
        GuardedBuffer once(Bytes420(c.tp), 0x5a);
        c.expected = RunSlicesOnThreadPool(c.src->Data(), once.Data(), &c.sp, &c.tp, 1);
        c.once = once.Bytes();
        cases.push_back(std::move(c));
      }
    }
  }
  auto where = [](const Case& c, const char* by, int32_t n) {
    return testing::Message() << FccName(c.sp.fccType) << " " << c.sp.nWidth << " x " << c.sp.nHeight << " -> "
                              << FccName(c.tp.fccType) << " " << c.tp.nWidth << " x " << c.tp.nHeight << ", " << by
                              << " " << n;
  };
  SlicePool pool;
  // Counts outermost, so the pool keeps its workers across the cases.
  for (int32_t n : counts) {
    for (const Case& c : cases) {
      GuardedBuffer pooled(c.once.size(), 0x5a), own(c.once.size(), 0x5a);
      ConversionRequest request{};
      request.sourceProps = c.sp;
      request.targetProps = c.tp;
      request.source = c.src->Data();
      request.target = pooled.Data();
      ASSERT_EQ(pool.CreateSlicePool(SliceWorkerKind::Conversion, &request, false, n, 4), c.expected)
          << where(c, "workers", n);
      ASSERT_TRUE(pooled.GuardsIntact()) << where(c, "workers", n);
      ASSERT_EQ(pooled.Bytes(), c.once) << where(c, "workers", n);
      ASSERT_EQ(RunSlicesOnThreadPool(c.src->Data(), own.Data(), &c.sp, &c.tp, n), c.expected) << where(c, "slices", n);
      ASSERT_TRUE(own.GuardsIntact()) << where(c, "slices", n);
      ASSERT_EQ(own.Bytes(), c.once) << where(c, "slices", n);
    }
  }
  ConversionWorkspace workspace;
  for (const Case& c : cases) {
    GuardedBuffer pooled(c.once.size(), 0x5a);
    ASSERT_EQ(workspace.ConvertPixelFormatSliced(c.src->Data(), pooled.Data(), &c.sp, &c.tp), c.expected)
        << where(c, "automatic", AutomaticSliceCount(4));
    ASSERT_TRUE(pooled.GuardsIntact());
    ASSERT_EQ(pooled.Bytes(), c.once) << where(c, "automatic", AutomaticSliceCount(4));
  }
}

// The case, against rows worked out here: YUY2 64 x 80 into UYVY
// 64 x 40 in 4 blocks; target row y holds source row y with its bytes
// swapped pairwise (Y0 Cb Y1 Cr -> Cb Y0 Cr Y1), rows 10 to 19 included.
TEST(SlicePoolThreaded, TallerSourceGivesEachTargetRowItsOwnSourceRow) {
  const K_VID_PROPS sp = Props(eZTCC_YUY2, 64, 80), tp = Props(eZTCC_UYVY, 64, 40);
  GuardedBuffer src(PictureBytes(sp));
  FillRandom(sp, src.Data(), 80);
  auto check = [&](const GuardedBuffer& dst, const char* by) {
    ASSERT_TRUE(dst.GuardsIntact()) << by;
    for (int32_t y = 0; y < 40; ++y) {
      const uint8_t* s = src.Data() + y * sp.nRowBytes;
      const uint8_t* d = dst.Data() + y * tp.nRowBytes;
      for (int32_t b = 0; b < 128; b += 2) {
        ASSERT_EQ(d[b], s[b + 1]) << by << ": row " << y << " byte " << b;
        ASSERT_EQ(d[b + 1], s[b]) << by << ": row " << y << " byte " << b + 1;
      }
    }
  };
  SlicePool pool;
  GuardedBuffer pooled(PictureBytes(tp));
  ConversionRequest request{};
  request.sourceProps = sp;
  request.targetProps = tp;
  request.source = src.Data();
  request.target = pooled.Data();
  ASSERT_EQ(pool.CreateSlicePool(SliceWorkerKind::Conversion, &request, false, 4, 4), S_OK);
  check(pooled, "4 workers");
  ConversionWorkspace workspace;
  GuardedBuffer sliced(PictureBytes(tp));
  ASSERT_EQ(workspace.ConvertPixelFormatSliced(src.Data(), sliced.Data(), &sp, &tp), S_OK);
  check(sliced, "the workspace's slices");
}

// Two workspaces converting at once on their own pools.
TEST(SlicePoolThreaded, WorkspacesConvertInParallel) {
  auto run = [] {
    ConversionWorkspace workspace;
    const K_VID_PROPS sp = Props(eZTCC_UYVY, 64, 33), tp = Props(eZTCC_RGB32, 64, -33);
    GuardedBuffer src(PictureBytes(sp)), once(PictureBytes(tp)), dst(PictureBytes(tp));
    FillRandom(sp, src.Data(), 8);
    RunSlicesOnThreadPool(src.Data(), once.Data(), &sp, &tp, 1);
    for (int i = 0; i < 50; ++i) {
      ASSERT_EQ(workspace.ConvertPixelFormatSliced(src.Data(), dst.Data(), &sp, &tp), S_OK);
      ASSERT_EQ(dst.Bytes(), once.Bytes());
    }
    workspace.Reset();
    ASSERT_EQ(workspace.ConvertPixelFormatSliced(src.Data(), dst.Data(), &sp, &tp), S_OK);
  };
  std::thread a(run), b(run);
  a.join();
  b.join();
}

}  // namespace
