/*
 * Builds no-signal pictures with the real core module and checks them by reading frame times,
 * timecodes and raw pixel bytes. The fixture registers the core module once for the suite, and its
 * helpers complete a format, take one frame and find the bright columns of a row. A test first
 * gives the generator a format, a colour, a picture or a last frame, and then waits for frames;
 * until that is done a wait only times out. Frames may be skipped between two waits, so the tests
 * work out frame numbers from start times and don't count calls.
 */
#include "live/no_signal.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "platform/com/bstr.h"
#include "live/bitmap_resource.h"
#include "support/core_module_fixture.h"
#include "support/scratch_dir.h"
#include "support/watchdog.h"

namespace {

// The registration must exist before the factory is asked for, and it stays until the last test of
// the suite has run. Both are static, so the tests share one core module.
class NoSignalThreaded : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_core = new CoreModuleRegistration();
    s_factory = GetCoreFactory();
  }
  static void TearDownTestSuite() {
    delete s_core;
    s_core = nullptr;
  }
  // Without a factory each test is skipped, not failed, so the tests may use s_factory unchecked.
  void SetUp() override {
    if (!s_factory) GTEST_SKIP() << "the core module cannot be created";
  }
  // Only the standard and the pixel layout are set here. CompleteVideoProps fills in what follows
  // from them, such as the frame rate the light bar test reads back.
  static K_AV_PROPS Format(eKVideoFormat f) {
    K_AV_PROPS p{};
    p.vidProps.eVideoFormat = f;
    p.vidProps.fccType = eZTCC_UYVY;
    CompleteVideoProps(&p.vidProps, true);
    return p;
  }
  static ComPtr<IZTFrame> Take(NoSignalGenerator& g) {
    ComPtr<IZTFrame> f;
    EXPECT_EQ(g.WaitGeneratorFrame(f.Put(), 20'000'000), S_OK);
    return f;
  }
  // Columns of the first picture row that are brighter than the one at x = width - 1.
  static std::vector<int32_t> BrightColumns(IZTFrame* frame) {
    ZT_FRAME_INFO info{};
    frame->ZTAllGet(&info);
    const auto& v = info.avProps.vidProps;
    const BYTE* p = reinterpret_cast<const BYTE*>(static_cast<intptr_t>(info.lpVideo));
    std::vector<int32_t> cols;
    const BYTE base = p[(v.nWidth - 1) * 2 + 1];
    for (int32_t x = 0; x < v.nWidth; ++x)
      if (p[x * 2 + 1] > base + 20) cols.push_back(x);
    return cols;
  }
  static CoreModuleRegistration* s_core;
  static IZTFactory* s_factory;
};
CoreModuleRegistration* NoSignalThreaded::s_core = nullptr;
IZTFactory* NoSignalThreaded::s_factory = nullptr;

TEST_F(NoSignalThreaded, FramesTimesAndTimecodes) {
  NoSignalGenerator g;
  ComPtr<IZTFrame> none;
  // Nothing has been built yet, so there is no frame to hand out and the wait has to run out.
  EXPECT_EQ(g.WaitGeneratorFrame(none.Put(), 1'000'000), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
  // Null props leave the choice of format to the generator, which the next line pins to 1080i at
  // 59.94 fields a second.
  ASSERT_EQ(g.BuildNoSignalFrame(nullptr, u"", u"No signal"), S_OK);
  EXPECT_EQ(g.Format().vidProps.eVideoFormat, eKVF_HD1080_5994i);
  // Start times count ten million units a second, so a frame at 29.97 lasts about 333,666.67 of
  // them. The period is no whole number, hence the tolerance of one unit below.
  const double period = 10'000'000.0 / (30000.0 / 1001.0);
  int64_t last = -1;
  for (int i = 0; i < 4; ++i) {
    ComPtr<IZTFrame> f = Take(g);
    ASSERT_TRUE(f);
    K_TIME t{};
    f->ZTTimeGet(&t);
    // Rounding gives the frame's number in the stream even when frames were skipped: a start time
    // of 1,001,000 is frame 3.
    const double n = std::round(static_cast<double>(t.rtStartTime) / period);
    EXPECT_NEAR(static_cast<double>(t.rtStartTime), n * period, 1.0);
    EXPECT_GT(t.rtStartTime, last);
    // Times count from 0 and timecodes from 1: frame n carries the timecode of count n + 1.
    const int64_t count = static_cast<int64_t>(n) + 1;
    // The timecode counts 30 frames to the second although the rate is 29.97. Frame 29 has count
    // 30 and so reads second 1, frame 0.
    EXPECT_EQ(t.tcFrame.nFrames, count % 30);
    EXPECT_EQ(t.tcFrame.nSeconds, count / 30);
    // The first frame taken is a break: the first of the stream, or one after skipped frames.
    if (i == 0) {
      EXPECT_EQ(t.eFFlags & 0x31, 1);
    }
    last = t.rtStartTime;
  }
}

TEST_F(NoSignalThreaded, TheLightBarReadFromThePixels) {
  // The bar's width in columns, and the number of columns it moves with each frame.
  struct Case {
    eKVideoFormat format;
    int32_t width, step;
  } cases[] = {{eKVF_PAL, 8, 2}, {eKVF_HD1080_25p, 16, 4}};
  for (const Case& c : cases) {
    NoSignalGenerator g;
    K_AV_PROPS props = Format(c.format);
    ASSERT_EQ(g.BuildNoSignalFrame(&props, u"", nullptr), S_OK);
    const double period = 10'000'000.0 / props.vidProps.dblRate;
    ComPtr<IZTFrame> a = Take(g);
    ComPtr<IZTFrame> b = Take(g);
    ASSERT_TRUE(a && b);
    const auto ca = BrightColumns(a.Get());
    const auto cb = BrightColumns(b.Get());
    ASSERT_EQ(static_cast<int32_t>(ca.size()), c.width);
    ASSERT_EQ(static_cast<int32_t>(cb.size()), c.width);
    K_TIME ta{}, tb{};
    a->ZTTimeGet(&ta);
    b->ZTTimeGet(&tb);
    // The two takes need not be neighbours. In PAL a frame lasts 400,000 units, so start times
    // 800,000 apart mean two frames and a bar that moved 4 columns.
    const int64_t frames = std::llround((tb.rtStartTime - ta.rtStartTime) / period);
    EXPECT_EQ(cb.front() - ca.front(), c.step * frames);
  }
}

TEST_F(NoSignalThreaded, ColourTextGivesThatColour) {
  NoSignalGenerator g;
  K_AV_PROPS props = Format(eKVF_PAL);
  ASSERT_EQ(g.BuildNoSignalFrame(&props, u"red", nullptr), S_OK);
  ComPtr<IZTFrame> f = Take(g);
  ComPtr<IZTFrame> oracle;
  {
    // The factory makes the same colour from its own text form, so the expected bytes come from
    // the core module and no colour conversion is repeated here.
    const ScopedBstr text(SysAllocString(u"solid_color=red"));
    ASSERT_EQ(s_factory->ZTFrameCreateFromMem(&props, 0, 0, 0, oracle.Put(), text.Get()), S_OK);
  }
  ZT_FRAME_INFO fi{}, oi{};
  f->ZTAllGet(&fi);
  oracle->ZTAllGet(&oi);
  const BYTE* p = reinterpret_cast<const BYTE*>(static_cast<intptr_t>(fi.lpVideo));
  const BYTE* q = reinterpret_cast<const BYTE*>(static_cast<intptr_t>(oi.lpVideo));
  // Column 700 is even, so the four bytes from here are one whole UYVY group: both chroma samples
  // and the luma of columns 700 and 701.
  const ptrdiff_t at = 100 * static_cast<ptrdiff_t>(fi.avProps.vidProps.nRowBytes) + 700 * 2;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p[at + i], q[at + i]);
}

TEST_F(NoSignalThreaded, LastFrameRepeatsFromOneField) {
  NoSignalGenerator g;
  K_AV_PROPS props = Format(eKVF_PAL);
  ComPtr<IZTFrame> last;
  ASSERT_EQ(s_factory->ZTFrameCreateFromMem(&props, 0, 0, 0, last.Put(), nullptr), S_OK);
  ASSERT_EQ(g.RestartNoSignalGenerator(last.Get()), S_OK);
  ComPtr<IZTFrame> f = Take(g);
  K_AV_PROPS got{};
  f->ZTAVPropsGet(&got, nullptr);
  // The repeated picture is made from the first field alone, so a moving scene does not flicker
  // between its two fields while it stands still.
  EXPECT_EQ(got.vidProps.eInterlace, eKI_DeinterlaceF1);
  // With no last frame there is nothing to repeat, and the restart says so with E_ABORT.
  EXPECT_EQ(g.RestartNoSignalGenerator(nullptr), E_ABORT);
}

TEST_F(NoSignalThreaded, PicturesThatAreNoFiles) {
  const ScratchDir scratch("zt_nosignal_");
  ASSERT_TRUE(scratch.Made());
  const std::string& dir = scratch.Path();
  const std::string fifo = scratch / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(NoSignalPictureIsFile(Utf8ToUtf16(fifo).c_str()));
  EXPECT_FALSE(NoSignalPictureIsFile(Utf8ToUtf16(dir).c_str()));
  EXPECT_FALSE(NoSignalPictureIsFile(u"http://host/picture.png"));
  NoSignalGenerator g;
  // Opening the pipe to read it would wait for a writer that never comes.
  // Only a hang fails, never a slow machine: after a long bound the watchdog
  // opens the writing end (and closes it) so a call stuck there returns.
  test_support::Watchdog watchdog([&] {
    // Opening a pipe for writing with O_NONBLOCK fails at once when nobody reads it, so the
    // watchdog itself cannot hang. If a reader is stuck in open, this releases it, and the close
    // then gives it end of file.
    const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
  });
  EXPECT_EQ(g.BuildNoSignalFrame(nullptr, Utf8ToUtf16(fifo).c_str(), nullptr), S_OK);  // falls through: plain frame
  EXPECT_FALSE(watchdog.Disarm()) << "the picture path was opened as a file";
}

TEST_F(NoSignalThreaded, DigitsGiveTheBitmapsPixels) {
  ComPtr<IZTFrame> frame;
  ASSERT_EQ(FrameFromBitmapResource(kNoSignalBitmapId, frame.Put(), u"CUSTOM"), S_OK);
  ZT_FRAME_INFO info{};
  frame->ZTAllGet(&info);
  EXPECT_EQ(info.avProps.vidProps.fccType, eZTCC_RGB24);
  EXPECT_EQ(info.avProps.vidProps.nHeight, kNoSignalBitmapHeight);  // stored height kept: rows bottom-up
  const BYTE* p = reinterpret_cast<const BYTE*>(static_cast<intptr_t>(info.lpVideo));
  BYTE expected[3];
  NoSignalBitmapPixel(5, 3, expected);
  // Row 3, column 5 as stored: three rows of nRowBytes, then 15 bytes for five pixels of three
  // bytes.
  const BYTE* px = p + 3 * static_cast<ptrdiff_t>(info.avProps.vidProps.nRowBytes) + 5 * 3;
  EXPECT_EQ(px[0], expected[0]);
  EXPECT_EQ(px[1], expected[1]);
  EXPECT_EQ(px[2], expected[2]);

  NoSignalGenerator g;
  K_AV_PROPS props{};
  // Taking over the bitmap's own size and layout means the generated picture can be compared pixel
  // by pixel, with no scaling or colour conversion between. Only the rate is added.
  props.vidProps = info.avProps.vidProps;
  props.vidProps.dblRate = 25;
  const HRESULT hr = g.BuildNoSignalFrame(&props, u"101", nullptr);
  ASSERT_EQ(hr, S_OK);
  ComPtr<IZTFrame> f = Take(g);
  ASSERT_TRUE(f);
  ZT_FRAME_INFO made{};
  f->ZTAllGet(&made);
  ASSERT_EQ(made.avProps.vidProps.fccType, eZTCC_RGB24);
  ASSERT_EQ(made.avProps.vidProps.nWidth, kNoSignalBitmapWidth);
  const BYTE* q = reinterpret_cast<const BYTE*>(static_cast<intptr_t>(made.lpVideo));
  // A positive height means the rows are stored bottom-up like the bitmap's, so row 3 is the same
  // row. With a negative height the order is reversed: in a picture of 100 rows it would be row
  // 96.
  const int32_t row = made.avProps.vidProps.nHeight > 0 ? 3 : kNoSignalBitmapHeight - 1 - 3;
  const BYTE* mx = q + row * static_cast<ptrdiff_t>(made.avProps.vidProps.nRowBytes) + 5 * 3;
  EXPECT_EQ(mx[0], expected[0]);
  EXPECT_EQ(mx[1], expected[1]);
  EXPECT_EQ(mx[2], expected[2]);
}

}  // namespace
