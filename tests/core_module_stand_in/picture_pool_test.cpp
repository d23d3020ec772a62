// Picture memory that frames give back is taken again by the next frames of
// its size: what a frame shows must not depend on it, and what is kept stays
// bounded.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "core/media/core_module_client.h"
#include "core_module_stand_in/picture_pool.h"
#include "frame_test_support.h"

namespace {

using zt_core_module::kPooledPerSize;
using zt_core_module::kPooledPictureAge;
using zt_core_module::kPooledPictureBytes;
using zt_core_module::kPooledPictureCount;
using zt_core_module::kPooledPictureMin;

// The bytes a picture of n bytes owns: whole 32-byte blocks and one more.
size_t BlockOf(int32_t n) { return (static_cast<size_t>(n) + 31) / 32 * 32 + 32; }

class Pictures : public FrameTestBase {
 protected:
  ComPtr<IKCoreModuleTest> test = QueryAs<IKCoreModuleTest>(service.Get());

  void Kept(int64_t* blocks, int64_t* bytes = nullptr, bool trim = false) {
    int64_t b = 0, n = 0;
    ASSERT_EQ(test->PooledPictures(&b, &n, trim ? 1 : 0), S_OK);
    *blocks = b;
    if (bytes) *bytes = n;
  }
  void Trim() {
    int64_t blocks = -1;
    Kept(&blocks, nullptr, true);
    ASSERT_EQ(blocks, 0);
  }
  ComPtr<IKFrameInternal> Plain(int32_t bytes) {
    ComPtr<IKFrameInternal> frame;
    EXPECT_EQ(service->FrameCreate(bytes, 0, 0, frame.Put()), S_OK);
    return frame;
  }
  // The picture's bytes and its padding, as a reader of whole blocks sees them.
  static std::vector<uint8_t> Snapshot(IUnknown* frame, int32_t* bytes) {
    ComPtr<IKFrameInternal> internal = QueryAs<IKFrameInternal>(frame);
    int64_t address = 0;
    EXPECT_EQ(internal->VideoGetBytes(bytes, &address), S_OK);
    const auto* p = reinterpret_cast<const uint8_t*>(address);
    if (!p) return {};
    return std::vector<uint8_t>(p, p + BlockOf(*bytes));
  }
};

// A frame of another module, copied through its getters when made local.
class ForeignPicture : public ComObjectRoot, public IKFrameObject {
 public:
  using Interfaces = InterfaceMap<IKFrameObject>;
  K_AV_PROPS props{};
  std::vector<uint8_t> video;
  HRESULT AVPropsGet(K_AV_PROPS* p) override { return *p = props, S_OK; }
  HRESULT AVPropsSet(const K_AV_PROPS*) override { return E_NOTIMPL; }
  HRESULT TimeGet(K_TIME* t) override { return *t = K_TIME{}, S_OK; }
  HRESULT TimeSet(const K_TIME*) override { return E_NOTIMPL; }
  HRESULT AudioRefGet(int32_t* bytes, int64_t* address) override { return *bytes = 0, *address = 0, S_OK; }
  HRESULT VideoGetBytes(int32_t* bytes, int64_t* address) override {
    *bytes = static_cast<int32_t>(video.size());
    *address = reinterpret_cast<int64_t>(video.data());
    return S_OK;
  }
  HRESULT DataItemGet(int32_t, uint32_t*, int32_t*, int64_t*) override { return S_FALSE; }
  HRESULT DataGet(uint32_t, BYTE*, int32_t, int32_t*) override { return E_NOTIMPL; }
  HRESULT DataSet(uint32_t, const BYTE*, int32_t) override { return E_NOTIMPL; }
  HRESULT Clone(eKFrameClone, eZTCC, IKFrameInternal**) override { return E_NOTIMPL; }
  HRESULT Cut(int32_t, const RECT*, IKFrameInternal**) override { return E_NOTIMPL; }
};

struct MakerCase {
  const char* name;
  std::function<ComPtr<IUnknown>()> make;
};

TEST_F(Pictures, RecycledMemoryShowsWhatFreshMemoryShows) {
  ASSERT_TRUE(test);
  LiveCountsCheck counts(service.Get());
  // Sources the makers read, made once: a padded RGB32 picture, an I420
  // picture and a foreign UYVY frame, each with a pattern of its own.
  K_VID_PROPS padded = VideoOf(eZTCC_RGB32, 200, 120, 200 * 4 + 64);
  // Enough for the largest of them, the foreign UYVY picture.
  std::vector<uint8_t> pattern(320 * 2 * 240);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + 3);
  ComPtr<IZTFrame> paddedFrame = Make(padded, nullptr, K_AUD_PROPS{}, 0, nullptr, pattern.data());
  ComPtr<IZTFrame> i420 = Make(VideoOf(eZTCC_I420, 320, 240), nullptr, K_AUD_PROPS{}, 0, nullptr, pattern.data());
  ComObject<ForeignPicture>* foreign = nullptr;
  ASSERT_EQ(ComObject<ForeignPicture>::CreateInstance(&foreign), S_OK);
  ComPtr<IKFrameObject> hold(foreign);
  foreign->props.vidProps = VideoOf(eZTCC_UYVY, 320, 240);
  foreign->video.assign(pattern.begin(), pattern.begin() + 320 * 2 * 240);

  auto fromMem = [&](const K_VID_PROPS& v, const char16_t* text, const void* pixels) {
    return ComPtr<IUnknown>(Make(v, text, K_AUD_PROPS{}, 0, nullptr, pixels).Get());
  };
  const MakerCase cases[] = {
      {"frame service, a plain frame",
       [&] {
         ComPtr<IKFrameInternal> f;
         EXPECT_EQ(service->FramePlainCreate(100'003, 0, f.Put()), S_OK);
         return ComPtr<IUnknown>(f.Get());
       }},
      {"factory, a plain frame",
       [&] {
         ComPtr<IZTFrame> f;
         EXPECT_EQ(factory->ZTFrameCreatePlain(65'536 + 5, f.Put()), S_OK);
         return ComPtr<IUnknown>(f.Get());
       }},
      {"format, black UYVY", [&] { return fromMem(VideoOf(eZTCC_UYVY, 320, 240), nullptr, nullptr); }},
      {"format, black padded RGB32", [&] { return fromMem(padded, nullptr, nullptr); }},
      {"format, a solid colour", [&] { return fromMem(VideoOf(eZTCC_YUY2, 320, 240), u"solid_color=red", nullptr); }},
      {"format, pixels given", [&] { return fromMem(padded, nullptr, pattern.data()); }},
      {"video clone, rows compacted",
       [&] {
         ComPtr<IZTFrame> c;
         EXPECT_EQ(paddedFrame->ZTClone(c.Put(), eKFC_Video, eZTCC_Default), S_OK);
         return ComPtr<IUnknown>(c.Get());
       }},
      {"video clone, planar",
       [&] {
         ComPtr<IZTFrame> c;
         EXPECT_EQ(i420->ZTClone(c.Put(), eKFC_Video, eZTCC_Default), S_OK);
         return ComPtr<IUnknown>(c.Get());
       }},
      {"planar view",
       [&] {
         ComPtr<IZTFrame> c;
         RECT r{2, 2, 301, 201};
         EXPECT_EQ(i420->ZTCut(-1, &r, c.Put()), S_OK);
         return ComPtr<IUnknown>(c.Get());
       }},
      {"foreign frame made local",
       [&] {
         ComPtr<IUnknown> local;
         EXPECT_EQ(service->FrameMakeLocal(hold.Get(), local.Put(), 0), S_OK);
         return local;
       }},
  };
  for (const MakerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Trim();
    int32_t bytes = 0;
    std::vector<uint8_t> fresh;
    {
      ComPtr<IUnknown> made = c.make();
      ASSERT_TRUE(made);
      fresh = Snapshot(made.Get(), &bytes);
    }
    ASSERT_GE(BlockOf(bytes), kPooledPictureMin);
    Trim();
    {
      // Memory of the same size left dirty by an earlier picture.
      ComPtr<IKFrameInternal> dirty = Plain(bytes);
      int32_t n = 0;
      int64_t address = 0;
      ASSERT_EQ(dirty->VideoGetBytes(&n, &address), S_OK);
      std::memset(reinterpret_cast<void*>(address), 0xA5, BlockOf(n));
    }
    int64_t blocks = 0;
    Kept(&blocks);
    ASSERT_EQ(blocks, 1);
    ComPtr<IUnknown> again = c.make();
    ASSERT_TRUE(again);
    Kept(&blocks);
    EXPECT_EQ(blocks, 0) << "the kept memory was not taken";
    int32_t againBytes = 0;
    EXPECT_EQ(Snapshot(again.Get(), &againBytes), fresh);
    EXPECT_EQ(againBytes, bytes);
  }
  Trim();
}

TEST_F(Pictures, KeptMemoryIsBoundedAndReturnsWhenNotTaken) {
  ASSERT_TRUE(test);
  LiveCountsCheck counts(service.Get());
  Trim();
  int64_t blocks = 0, bytes = 0;
  // Many sizes, one after another: the oldest go.
  for (int32_t i = 0; i < 40; ++i) {
    Plain(1'000'000 + i * 4096);
    Kept(&blocks, &bytes);
    EXPECT_LE(blocks, static_cast<int64_t>(kPooledPictureCount));
    EXPECT_LE(bytes, static_cast<int64_t>(kPooledPictureBytes));
  }
  EXPECT_EQ(blocks, static_cast<int64_t>(kPooledPictureCount));
  Trim();
  // Large pictures: the byte bound holds before the count bound.
  for (int32_t i = 0; i < 12; ++i) Plain(20'000'000 + i * 64);
  Kept(&blocks, &bytes);
  EXPECT_LE(bytes, static_cast<int64_t>(kPooledPictureBytes));
  EXPECT_EQ(blocks, static_cast<int64_t>(kPooledPictureBytes / BlockOf(20'000'000)));
  Trim();
  // Many pictures of one size at once: only a few are kept when they go.
  {
    std::vector<ComPtr<IKFrameInternal>> held;
    for (int32_t i = 0; i < 12; ++i) held.push_back(Plain(300'000));
  }
  Kept(&blocks);
  EXPECT_EQ(blocks, static_cast<int64_t>(kPooledPerSize));
  Trim();
  // A size no longer asked for is freed while the stream of another size goes on.
  Plain(2'000'000);
  for (uint64_t i = 0; i < kPooledPictureAge + 32; ++i) Plain(500'000);
  Kept(&blocks, &bytes);
  EXPECT_EQ(blocks, 1);
  EXPECT_EQ(bytes, static_cast<int64_t>(BlockOf(500'000)));
  // Small pictures are never kept.
  Trim();
  Plain(1000);
  Kept(&blocks);
  EXPECT_EQ(blocks, 0);
}

TEST_F(Pictures, StreamsOfTwoSizesOnFourThreadsSeeOnlyTheirOwnBytesThreaded) {
  ASSERT_TRUE(test);
  LiveCountsCheck counts(service.Get());
  constexpr int32_t kSizes[2] = {200'000, 310'000};
  std::vector<std::thread> threads;
  std::vector<int32_t> wrong(4, 0);
  for (int32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int32_t i = 0; i < 200; ++i) {
        ComPtr<IKFrameInternal> frame;
        if (FAILED(service->FrameCreate(kSizes[(t + i) % 2], 0, 0, frame.Put())) || !frame) {
          ++wrong[t];
          continue;
        }
        int32_t n = 0;
        int64_t address = 0;
        frame->VideoGetBytes(&n, &address);
        auto* p = reinterpret_cast<uint8_t*>(address);
        // The picture is its writer's to fill; the padding past it stays zero.
        for (size_t k = static_cast<size_t>(n); k < BlockOf(n); ++k) wrong[t] += p[k] != 0;
        std::memset(p, 0x10 + t, static_cast<size_t>(n));
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int32_t t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  int64_t blocks = 0;
  Kept(&blocks);
  EXPECT_LE(blocks, static_cast<int64_t>(2 * kPooledPerSize));
}

// A recycled block shows its last writer's bytes; a cleared frame shows none
// of them where its writer writes nothing.
TEST_F(Pictures, ClearedFramesShowNoEarlierBytesOutsideWhatTheirWriterWrites) {
  ASSERT_TRUE(test);
  LiveCountsCheck counts(service.Get());
  struct Case {
    const char* name;
    eZTCC fcc;
    int32_t width, height, step;
    eKInterlace scan;
    bool rowsOnly;  // only the padding is cleared
  };
  const Case cases[] = {
      {"padded RGB32", eZTCC_RGB32, 1001, 70, 4096, eKI_Progressive, true},
      {"UYVY of an odd width", eZTCC_UYVY, 1001, 70, 2004, eKI_Progressive, true},
      {"YUY2 at an odd step", eZTCC_YUY2, 1001, 70, 2005, eKI_Progressive, false},
      {"interlaced UYVY", eZTCC_UYVY, 1000, 70, 2048, eKI_Field1First, false},
      {"I420", eZTCC_I420, 1000, 70, 1000, eKI_Progressive, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    K_VID_PROPS v = VideoOf(c.fcc, c.width, c.height, c.step);
    v.eInterlace = c.scan;
    const int32_t bytes = c.step * c.height * 2 + 5;
    for (const K_VID_PROPS* as : {static_cast<const K_VID_PROPS*>(&v), static_cast<const K_VID_PROPS*>(nullptr)}) {
      Trim();
      {
        // Leaves its bytes in the block the next frame of the size takes.
        ComPtr<IKFrameInternal> dirty = Plain(bytes);
        int64_t address = 0;
        dirty->VideoGetBytes(nullptr, &address);
        std::memset(reinterpret_cast<uint8_t*>(address), 0xAB, static_cast<size_t>(bytes));
      }
      ComPtr<IKFrameInternal> made;
      ASSERT_EQ(CreateClearedFrame(service.Get(), bytes, as, made.Put()), S_OK);
      int32_t n = 0;
      int64_t address = 0;
      made->VideoGetBytes(&n, &address);
      ASSERT_GE(n, bytes);
      const auto* p = reinterpret_cast<const uint8_t*>(address);
      const bool rowsOnly = as && c.rowsOnly;
      const int64_t dense = int64_t{c.width & ~1} * (c.fcc == eZTCC_RGB32 ? 4 : 2);
      int64_t dirtyLeft = 0, recycled = 0;
      for (int64_t k = 0; k < bytes; ++k) {
        const bool written = rowsOnly && k < int64_t{c.step} * c.height && k % c.step < dense;
        if (written) {
          recycled += p[k] == 0xAB;
        } else {
          dirtyLeft += p[k] != 0;
        }
      }
      EXPECT_EQ(dirtyLeft, 0) << (as ? "props given" : "no props");
      // Where the writer writes, the bytes are left for it: the block was reused.
      if (rowsOnly) {
        EXPECT_GT(recycled, 0);
      }
    }
  }
}

}  // namespace
