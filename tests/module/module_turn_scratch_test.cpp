// The scratch blocks quarter turns keep from one turn to the next belong to
// the module's objects: the module linked in as a host would load it, its
// objects made through its class objects, and the turns' pixels turned in
// the same process. Once the last object has gone nothing is kept, turns
// still give the same bytes, and with objects again blocks are kept again.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "convert/frame_rotation.h"
#include "core/media/video_format.h"
#include "live/live_ids.h"
#include "module/module_classes.h"
#include "module/module_ids.h"
#include "platform/com/object_base.h"
#include "support/temp_registry.h"

namespace {

const bool kNullBackends = [] {
  ::setenv("ZT_WINDOW_BACKEND", "null", 1);
  ::setenv("ZT_AUDIO_BACKEND", "null", 1);
  return true;
}();

// An interlaced PAL-sized UYVY picture and its turned record: the turn
// takes scratch blocks for the unpacked and the turned planes.
struct Turn {
  K_VID_PROPS from{}, to{};
  std::vector<uint8_t> source, turned;
  Turn() {
    from.fccType = to.fccType = eZTCC_UYVY;
    from.eInterlace = to.eInterlace = eKI_Field1First;
    from.nWidth = to.nHeight = 720;
    from.nHeight = to.nWidth = 576;
    from.nRowBytes = RowBytesOfFourCC(eZTCC_UYVY, 720);
    to.nRowBytes = RowBytesOfFourCC(eZTCC_UYVY, 576);
    source.resize(static_cast<size_t>(from.nRowBytes) * from.nHeight);
    std::mt19937 rng(7);
    for (uint8_t& b : source) b = static_cast<uint8_t>(rng());
  }
  // The turned bytes, or nothing when the turn fails.
  std::vector<uint8_t> Run(bool left) const {
    std::vector<uint8_t> out(static_cast<size_t>(to.nRowBytes) * to.nHeight);
    if (FAILED(RotateFramePixels(source.data(), out.data(), &from, &to, left, true))) out.clear();
    return out;
  }
};

// A live source made through the module's class object, as a host makes one.
ComPtr<IUnknown> NewLive() {
  ComPtr<IClassFactory> factory;
  ComPtr<IUnknown> live;
  if (SUCCEEDED(ModuleGetClassObject(CLSID_ZTLive, IID_IClassFactory, factory.PutVoid())))
    factory->CreateInstance(nullptr, IID_IUnknown, live.PutVoid());
  return live;
}

class ModuleTurnScratch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ModuleLockCount(), 0) << "an object of the module is left from before"; }
  TempRegistry registry;
};

TEST_F(ModuleTurnScratch, GoesWithTheLastObjectAndIsKeptAgainWithObjects) {
  const Turn turn;
  ComPtr<IUnknown> live = NewLive();
  ASSERT_TRUE(live);
  const std::vector<uint8_t> want = turn.Run(true);
  ASSERT_FALSE(want.empty());
  EXPECT_GT(RotationScratchBytesKept(), 0u) << "kept while an object lives";
  EXPECT_EQ(turn.Run(true), want);

  live.Reset();
  ASSERT_EQ(ModuleLockCount(), 0);
  EXPECT_EQ(RotationScratchBytesKept(), 0u) << "kept after the last object went";

  // Without objects a turn still works, and keeps nothing.
  EXPECT_EQ(turn.Run(true), want);
  EXPECT_EQ(RotationScratchBytesKept(), 0u);

  // Two objects: kept again, and still kept while one of them lives.
  ComPtr<IUnknown> first = NewLive(), second = NewLive();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(turn.Run(true), want);
  const size_t kept = RotationScratchBytesKept();
  EXPECT_GT(kept, 0u);
  first.Reset();
  EXPECT_EQ(RotationScratchBytesKept(), kept);
  EXPECT_EQ(turn.Run(true), want);
  second.Reset();
  EXPECT_EQ(RotationScratchBytesKept(), 0u);
}

// A class object a host holds, or its LockServer, is an object of the
// module too: the blocks go when the last lock of any kind goes.
TEST_F(ModuleTurnScratch, ClassObjectsAndServerLocksHoldItToo) {
  const Turn turn;
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(ModuleGetClassObject(CLSID_ZTPreview, IID_IClassFactory, factory.PutVoid()), S_OK);
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  ASSERT_FALSE(turn.Run(false).empty());
  factory.Reset();
  EXPECT_GT(RotationScratchBytesKept(), 0u) << "the server lock holds the module";
  ASSERT_EQ(ModuleGetClassObject(CLSID_ZTPreview, IID_IClassFactory, factory.PutVoid()), S_OK);
  factory->LockServer(FALSE);
  EXPECT_GT(RotationScratchBytesKept(), 0u) << "the class object held holds the module";
  factory.Reset();
  EXPECT_EQ(RotationScratchBytesKept(), 0u);
}

// Turns still running when the last object goes (a thread its owner let
// run on) give their blocks back to nothing: once they end, nothing is kept.
class ModuleTurnScratchThreaded : public ModuleTurnScratch {};

TEST_F(ModuleTurnScratchThreaded, TurnsThatOutliveTheLastObjectKeepNothing) {
  const Turn turn;
  const std::vector<uint8_t> want = turn.Run(false);
  ASSERT_FALSE(want.empty());
  ComPtr<IUnknown> live = NewLive();
  ASSERT_TRUE(live);
  constexpr int kThreads = 4;
  std::atomic<int> started{0};
  std::atomic<bool> released{false};
  int mismatches[kThreads] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      bool counted = false;
      // Turns until one has begun and ended wholly after the release.
      for (;;) {
        const bool after = released.load();
        if (turn.Run(false) != want) ++mismatches[t];
        if (!counted) {
          counted = true;
          started.fetch_add(1);
        }
        if (after) break;
      }
    });
  // Every thread has turned with the object alive before it goes.
  while (started.load() < kThreads) std::this_thread::yield();
  live.Reset();
  released.store(true);
  for (std::thread& th : threads) th.join();
  ASSERT_EQ(ModuleLockCount(), 0);
  EXPECT_EQ(RotationScratchBytesKept(), 0u);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
