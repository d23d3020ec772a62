#include "convert/slice_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <set>
#include <thread>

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
