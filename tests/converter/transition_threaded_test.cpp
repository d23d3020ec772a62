// Transitions on two lines at once, and a line reset while a call on it runs.
#include <atomic>
#include <thread>

#include "transition_test_support.h"

namespace {

struct TransitionThreaded : TransitionTestBase {};

TEST_F(TransitionThreaded, TwoLinesInParallel) {
  // All three threads call through this one converter, so what differs between them is the line
  // name, the transition and the picture sizes.
  TransitionConverter c;
  std::atomic<int> failures{0};
  auto run = [&](const char16_t* line, const char16_t* transition, int32_t width) {
    ComPtr<IZTFrame> a = Solid(eZTCC_RGB32, width * 2, 8, 0xFF000000u, 200, 1000);
    ComPtr<IZTFrame> b = Solid(eZTCC_RGB32, width, 4, 0xFFFFFFFFu, 200, -1000);
    for (int i = 0; i < 60; ++i) {
      ComPtr<IZTFrame> out;
      // Progress goes 0.05, 0.15 up to 0.95 and starts again every ten calls, so neither end of a
      // transition (0 or 1) is asked for.
      const double p = (i % 10) / 10.0 + 0.05;
      if (FAILED(c.Make(line, a.Get(), b.Get(), p, out.Put(), transition)) || !out) ++failures;
    }
  };
  std::thread t1(run, u"one", u"Barn(orientation=horizontal)", 16);
  std::thread t2(run, u"two", u"fade", 12);
  std::thread t3(run, u"three", u"dxname=Wheel spokes=3", 10);
  t1.join();
  t2.join();
  t3.join();
  EXPECT_EQ(failures.load(), 0);
  // Sixty calls under one name leave one line, so three names give three.
  EXPECT_EQ(c.object->TransitionLines().Count(), 3);
}

TEST_F(TransitionThreaded, ResetDuringCalls) {
  TransitionConverter c;
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::thread resetter([&] {
    BstrText line(u"shared");
    while (!done.load()) {
      c.trans->TransitionReset(line);
      std::this_thread::yield();
    }
  });
  ComPtr<IZTFrame> a = Solid(eZTCC_UYVY, 16, 8, 0xFF000000u, 100, 500);
  ComPtr<IZTFrame> b = Solid(eZTCC_UYVY, 16, 8, 0xFFFFFFFFu, 100, -500);
  for (int i = 0; i < 80; ++i) {
    ComPtr<IZTFrame> out;
    // The transition changes with every call, so the line has to switch kinds while the other
    // thread resets it by name.
    const char16_t* t = i % 2 ? u"Slide" : u"fade";
    if (FAILED(c.Make(u"shared", a.Get(), b.Get(), 0.5, out.Put(), t)) || !out) ++failures;
  }
  // The resetter loops until it sees this flag, so the join would never return without it.
  // Failures above are counted, not asserted: an early return would destroy a joinable thread and
  // end the process.
  done = true;
  resetter.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
