// Asynchronous transitions handed to the core module's worker while the
// caller goes on with synchronous ones on the same line and other
// transforms: the worker and the caller set up and run the line's transform
// state one at a time, so every output equals its synchronous reference.
// Run under ThreadSanitizer in CI.
#include <vector>

#include "transition_test_support.h"

namespace {

struct TransitionAsyncThreaded : TransitionTestBase {};

TEST_F(TransitionAsyncThreaded, WorkerAndCallerTakeTurnsOnTheLinesTransform) {
  ComPtr<IZTFrame> a = Solid(eZTCC_RGB32, 8, 4, 0xFF000000u);
  ComPtr<IZTFrame> b = Solid(eZTCC_RGB32, 8, 4, 0xFFFFFFFFu);
  const char16_t* const names[] = {u"Barn", u"Slide", u"Wheel"};
  constexpr double kPosition = 0.4;
  std::vector<std::vector<uint8_t>> reference;
  {
    TransitionConverter c;
    for (const char16_t* name : names) {
      ComPtr<IZTFrame> out;
      ASSERT_EQ(c.Make(u"ref", a.Get(), b.Get(), kPosition, out.Put(), name), S_OK);
      reference.push_back(Bytes(out.Get()));
    }
  }
  TransitionConverter c;
  std::vector<ComPtr<IZTFrame>> pending;
  std::vector<size_t> pendingName;
  for (int i = 0; i < 120; ++i) {
    const size_t n = static_cast<size_t>(i) % 3;
    ComPtr<IZTFrame> out;
    if (i % 2) {
      ASSERT_EQ(c.Make(u"mix", a.Get(), b.Get(), kPosition, out.Put(), names[n], u"async=true"), S_OK);
      pending.push_back(out);
      pendingName.push_back(n);
    } else {
      ASSERT_EQ(c.Make(u"mix", a.Get(), b.Get(), kPosition, out.Put(), names[n]), S_OK);
      EXPECT_EQ(Bytes(out.Get()), reference[n]) << "call " << i;
    }
  }
  for (size_t i = 0; i < pending.size(); ++i) {
    ASSERT_EQ(pending[i]->ZTWaitAsync(), S_OK);
    EXPECT_EQ(Bytes(pending[i].Get()), reference[pendingName[i]]) << "asynchronous call " << i;
  }
}

}  // namespace
