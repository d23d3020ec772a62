#include "preview/d3d_preview.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/media/video_format.h"
#include "core/props/props_path.h"
#include "core/props/props_typed.h"
#include "device_stand_ins/d3d9/d3d9_testing.h"
#include "platform/window/window_testing.h"
#include "support/core_module_fixture.h"
#include "support/props_test_nodes.h"
#include "support/watchdog.h"

namespace {

using namespace XMLParse;

// Polls on the calling thread about once a millisecond and returns as soon as fn holds, so the
// long default costs time only on failure. The call after the loop gives the condition one more
// chance after the last sleep. fn runs many times, so whatever it collects must be kept outside
// it.
template <class Fn>
bool Eventually(Fn fn, int ms = 20000) {
  for (int i = 0; i < ms; ++i) {
    if (fn()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return fn();
}

// 75% colour bars, studio range (Y, U, V).
struct Yuv {
  int y, u, v;
};
// The order matters to BarAt, which returns an index into this table. Neighbouring bars differ
// clearly, so a picture shifted by a whole bar, mirrored or with swapped chroma does not pass as
// the right one.
constexpr Yuv kBars[8] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                          {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};

// The limits are applied before the rounding, so the result always lies in 0 to 255 and can be
// shifted into a packed colour without spilling into the next byte.
int Clamp8(double v) { return static_cast<int>(std::lround(std::min(255.0, std::max(0.0, v)))); }

// The BT.601 studio-range equations.
uint32_t RgbOf(const Yuv& c) {
  // The first bar (180, 128, 128) has no chroma, so all three channels are 1.164383 * 164 =
  // 190.96, rounded to 191, and the colour is 0xBFBFBF. The last bar, with Y = 16, gives 0.
  const double y = 1.164383 * (c.y - 16), u = c.u - 128.0, v = c.v - 128.0;
  const int r = Clamp8(y + 1.596027 * v), g = Clamp8(y - 0.391762 * u - 0.812968 * v), b = Clamp8(y + 2.017232 * u);
  return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

// 64 columns hold eight bars of 8. The shape is 16:9, so in the 128x96 host the picture is scaled
// by two to 128x72 and leaves 12 black rows above and 12 below, which is where the bounds 12 and
// 84 in the tests come from.
constexpr int kW = 64, kH = 36;

// The bar at picture column x of display row y: the upper half left to
// right, the lower half right to left, so a flipped picture shows.
int BarAt(int x, int y) { return y < kH / 2 ? x / 8 : 7 - x / 8; }

// The row size follows the format: 128 bytes for UYVY and 256 for anything else, so a new packed
// format with another pixel size needs its own case here. Callers that need another width set
// nWidth and nRowBytes afterwards, as the odd-width test does.
K_AV_PROPS PictureProps(eZTCC fcc, int32_t height, eKInterlace interlace = eKI_Progressive) {
  K_AV_PROPS p{};
  p.vidProps.fccType = fcc;
  p.vidProps.nWidth = kW;
  p.vidProps.nHeight = height;
  p.vidProps.nRowBytes = fcc == eZTCC_UYVY ? kW * 2 : kW * 4;
  p.vidProps.eInterlace = interlace;
  p.vidProps.nAspectX = 16;
  p.vidProps.nAspectY = 9;
  p.vidProps.dblRate = 25.0;
  return p;
}

// Callers pass a temporary vector that is destroyed at the end of their statement, so the tests
// depend on the frame not needing that memory later. The check is an EXPECT because a fatal gtest
// assertion cannot be used in a function that returns a value.
ComPtr<IKFrameInternal> MakeFrame(const K_AV_PROPS& props, const std::vector<uint8_t>& pixels) {
  ComPtr<IKFrameInternal> frame;
  EXPECT_EQ(LinkedCoreService()->FrameCreateFromProps(&props, reinterpret_cast<intptr_t>(pixels.data()), 0, frame.Put(),
                                                      nullptr),
            S_OK);
  return frame;
}

// A UYVY picture whose display row y has the colours rowColour(x, y).
template <class F>
std::vector<uint8_t> Uyvy(F colourAt) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kW) * 2 * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; x += 2) {
      // Two neighbouring pixels share one U and one V, so the colour is asked for at even columns
      // and given to both. The bars start at multiples of 8, so no pair straddles two of them and
      // no blended colour appears at an edge.
      const Yuv c = colourAt(x, y);
      uint8_t* p = &pixels[static_cast<size_t>(y) * kW * 2 + static_cast<size_t>(x) * 2];
      p[0] = static_cast<uint8_t>(c.u);
      p[1] = static_cast<uint8_t>(c.y);
      p[2] = static_cast<uint8_t>(c.v);
      p[3] = static_cast<uint8_t>(c.y);
    }
  return pixels;
}

// Bars in both halves of the picture, the usual content for the tests that go on to call
// ExpectPicture.
std::vector<uint8_t> UyvyBars() {
  return Uyvy([](int x, int y) { return kBars[BarAt(x, y)]; });
}

// RGB32, bottom-up (positive height): display row y is buffer row H-1-y.
std::vector<uint8_t> Rgb32Bars() {
  std::vector<uint8_t> pixels(static_cast<size_t>(kW) * 4 * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t c = RgbOf(kBars[BarAt(x, y)]);
      // Display row 0 lands in buffer row 35 and row 35 in buffer row 0. The bytes of a pixel are
      // stored blue, green, red, so the low byte of the packed colour goes first.
      uint8_t* p = &pixels[static_cast<size_t>(kH - 1 - y) * kW * 4 + static_cast<size_t>(x) * 4];
      p[0] = static_cast<uint8_t>(c);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c >> 16);
      p[3] = 0xFF;
    }
  return pixels;
}

// Compares the three colour bytes one by one and ignores the top byte, so a different alpha does
// not count. The tolerance is inclusive: with 1, 0xBF matches 0xC0 but not 0xC1.
bool Near(uint32_t got, uint32_t want, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

class RenderWindowTest : public ::testing::Test {
 protected:
  // Runs before each test, so every one starts with no device faults, no recorded presents, a
  // single 1920x1080 monitor and a fresh 128x96 host. The host is made before the preview because
  // MakePreview passes its handle on.
  void SetUp() override {
    ASSERT_TRUE(ResetWindowBackend("null", nullptr));
    d3d9_test::SetFaults({});
    d3d9_test::ResetPresents();
    null_window::SetMonitors({{0, 0, 1920, 1080}});
    settings = props_test::MakeNode(u"k-props");
    // ExpectPicture wants each window pixel to carry one texel's colour, so blended samples would
    // fail at the bar edges. The device state test sets 2 instead and finds linear filtering.
    PropsSetInt(settings, u"direct3d.scale_filter", 1);
    PropsSetString(settings, u"maintain_ar", u"true");
    host = null_window::CreateForeignWindow(nullptr, {0, 0, 128, 96});
  }
  void TearDown() override {
    // The preview goes first, while its host still exists; destroying the host first would take
    // the preview's window with it. Faults and the hidden loader entry outlive the fixture object,
    // so they are put back for the next test.
    preview.reset();
    null_window::DestroyForeignWindow(host);
    d3d9_test::SetFaults({});
    LoaderHideEntry("Direct3DCreate9", false);
  }

  // The new preview is constructed before the assignment destroys an older one. Tests that loop
  // therefore reset the old one themselves, so that two previews do not share the settings and the
  // host at the same time. With attach false the preview is left without any window setting.
  D3DPreviewEx2& MakePreview(bool attach = true) {
    preview = std::make_unique<D3DPreviewEx2>(settings);
    if (attach) preview->PreviewAttachWindow(nullptr, reinterpret_cast<intptr_t>(host), 0);
    preview->PreviewShowVideo(true, true);
    return *preview;
  }

  // The producer's road, as the intake takes it.
  HRESULT Queue(IKFrameInternal* frame, bool dropFrames = false) {
    // The render thread must run before the wait, since it is what takes frames out and makes
    // room. S_FALSE means the wait gave up and the frame was not queued; otherwise the result is
    // that of the push. Without dropFrames this can block the caller.
    preview->EnsureRenderThread();
    if (!preview->WaitForQueueSpace(dropFrames)) return S_FALSE;
    return preview->PushFrame(frame);
  }

  // n is the total for the preview's current window, not the number of presents since the call:
  // after a first frame was seen with 1, the second is awaited with 2. The window is looked up
  // again at each poll because it may not exist yet or may be replaced.
  bool WaitPresents(uint64_t n) {
    return Eventually([&] { return preview->Window() && d3d9_test::PresentCount(preview->Window()) >= n; });
  }

  // Call it after WaitPresents has succeeded; with nothing presented the check fails and the
  // returned image holds no picture.
  WindowImage Last() {
    d3d9_test::Presented p;
    EXPECT_TRUE(d3d9_test::LastPresented(preview->Window(), &p));
    return p.image;
  }

  // Gives -1 both when the statistics node does not exist yet and when the value is absent from
  // it, so a test can tell "nothing written" from a count of 0.
  int64_t Stat(const char16_t* name) {
    XMLNodePtr stat = FindChildByPath(settings, u"stat", false);
    return stat ? PropsGetInt(stat, name, -1) : -1;
  }

  XMLNodePtr settings;
  HWND host = nullptr;
  std::unique_ptr<D3DPreviewEx2> preview;
};

// Expects picture columns sampled at pixel centres of the rows inside
// [top, bottom), black elsewhere.
void ExpectPicture(const WindowImage& image, int top, int bottom, double uLeft, double uWidth, int tolerance) {
  // A mismatch in size ends this helper at once, since the pixel index below relies on it, but the
  // calling test goes on.
  ASSERT_EQ(image.width, 128);
  ASSERT_EQ(image.height, 96);
  // Both loops stop after five bad pixels, so a wholly wrong picture does not flood the output
  // with thousands of failures.
  int bad = 0;
  for (int y = 0; y < image.height && bad < 5; ++y)
    for (int x = 0; x < image.width && bad < 5; ++x) {
      const uint32_t got = image.pixels[static_cast<size_t>(y) * image.width + x];
      if (y < top || y >= bottom) {
        if (got != 0) ++bad, ADD_FAILURE() << "bar pixel " << x << "," << y << " = " << std::hex << got;
        continue;
      }
      // Maps the centre of a window pixel back to a picture column. Uncropped, x = 0 gives 0.5 /
      // 128 * 64 = 0.25, column 0. With uLeft 0.125 and uWidth 0.75 it gives 8.19, column 8, which
      // is the second bar.
      const double tx = (uLeft + uWidth * (x + 0.5) / image.width) * kW;
      const double ty = (y - top + 0.5) * kH / (bottom - top);
      // Samples on a texel edge could go either way.
      if (std::abs(tx - std::round(tx)) < 1e-6 || std::abs(ty - std::round(ty)) < 1e-6) continue;
      const uint32_t want = RgbOf(kBars[BarAt(static_cast<int>(tx), static_cast<int>(ty))]);
      if (!Near(got, want, tolerance))
        ++bad, ADD_FAILURE() << "pixel " << x << "," << y << " = " << std::hex << got << ", want " << want;
    }
}

TEST_F(RenderWindowTest, ColourBarsAreLetterBoxedIntoTheHost) {
  MakePreview();
  auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
  ASSERT_EQ(Queue(frame.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(1));
  const HWND hwnd = preview->Window();
  EXPECT_EQ(GetParent(hwnd), host);
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.right - r.left, 128);
  EXPECT_EQ(r.bottom - r.top, 96);
  // The tolerance of 1 allows for rounding that differs between the device's colour conversion and
  // RgbOf.
  ExpectPicture(Last(), 12, 84, 0.0, 1.0, 1);
  // The present can be seen before the render thread has written its statistics, so the count is
  // polled instead of read once.
  EXPECT_TRUE(Eventually([&] { return Stat(u"video_rendered") == 1; }));
}

struct AspectCase {
  const char16_t* mode;
  bool cropped;
};

// To fill 96 rows at its own aspect the picture would be 170.67 columns wide, and 128 of those are
// 75%. Cropping therefore shows picture columns 8 to 55. The other three settings stretch the
// whole picture over the host, without black bars.
TEST_F(RenderWindowTest, CropCutsTheSidesAndIgnoringTheAspectFills) {
  for (const AspectCase& c : {AspectCase{u"crop", true}, AspectCase{u"ignore-ar", false}, AspectCase{u"false", false},
                              AspectCase{u"none", false}}) {
    SCOPED_TRACE(std::string(c.mode, c.mode + std::char_traits<char16_t>::length(c.mode)));
    PropsSetString(settings, u"maintain_ar", c.mode);
    d3d9_test::ResetPresents();
    MakePreview();
    auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
    ASSERT_EQ(Queue(frame.Get()), S_OK);
    ASSERT_TRUE(WaitPresents(1));
    // A quarter of the width is cut: an eighth at each side.
    if (c.cropped)
      ExpectPicture(Last(), 0, 96, 0.125, 0.75, 1);
    else
      ExpectPicture(Last(), 0, 96, 0.0, 1.0, 1);
    // Ends this preview's window and thread before the next round changes the setting and clears
    // the present records.
    preview.reset();
  }
}

// Draws the same bars three ways: as UYVY with the device's conversion refused, as UYVY with it
// available, and as RGB32. The fault has to be set before MakePreview, because what the device
// supports is found out when it is created.
TEST_F(RenderWindowTest, WithoutYuvConversionAndFromRgbThePixelsAreTheSame) {
  d3d9_test::Faults f;
  f.noYuvConversion = true;
  d3d9_test::SetFaults(f);
  MakePreview();
  auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
  ASSERT_EQ(Queue(frame.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(1));
  const WindowImage software = Last();
  ExpectPicture(software, 12, 84, 0.0, 1.0, 1);
  preview.reset();

  d3d9_test::SetFaults({});
  d3d9_test::ResetPresents();
  MakePreview();
  auto yuvFrame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
  ASSERT_EQ(Queue(yuvFrame.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(1));
  // Compared pixel for pixel, without a tolerance: both ways of converting must round alike.
  EXPECT_EQ(Last().pixels, software.pixels) << "one picture on both roads";
  preview.reset();

  d3d9_test::ResetPresents();
  MakePreview();
  auto rgb = MakeFrame(PictureProps(eZTCC_RGB32, kH), Rgb32Bars());
  ASSERT_EQ(Queue(rgb.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(1));
  // Tolerance 0, because Rgb32Bars already stored the values of RgbOf and no colour conversion is
  // left to round them.
  ExpectPicture(Last(), 12, 84, 0.0, 1.0, 0);
}

TEST_F(RenderWindowTest, TheSamePictureQueuedAgainIsNotUploadedAgain) {
  MakePreview();
  auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
  ASSERT_EQ(Queue(frame.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(1));
  XMLNodePtr stat = FindChildByPath(settings, u"stat", false);
  ASSERT_TRUE(stat);
  // A rate needs two frames; with one, fps_out reads -1. The default passed here is 0, so a
  // missing value cannot pass for it.
  EXPECT_TRUE(Eventually([&] { return PropsGetDouble(stat, u"fps_out", 0.0) == -1.0; })) << "one frame gives no rate";
  // The very same frame object is queued, not a copy. It still counts as a second present and a
  // second rendered frame, with the picture unchanged.
  ASSERT_EQ(Queue(frame.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(2));
  ExpectPicture(Last(), 12, 84, 0.0, 1.0, 1);
  EXPECT_TRUE(Eventually([&] { return Stat(u"video_rendered") == 2; }));
}

// The pass counters a bench reads: one pass a queued frame, an upload only
// for a picture other than the last one's bytes, a draw per field shown;
// nothing is added while the measuring is off.
TEST_F(RenderWindowTest, PassCountersFollowUploadsAndDraws) {
  // The queued frames are A, A and B. Progressive, each is drawn once, which makes 3. Interlaced,
  // A is drawn as two fields, its repeat as the second field alone and B as two again: 2 + 1 + 2 =
  // 5. In both cases there are two uploads.
  struct Case {
    eKInterlace order;
    int64_t draws;  // for the queued frames A, A, B
  };
  for (const Case& c : {Case{eKI_Progressive, 3}, Case{eKI_Field1First, 5}}) {
    SCOPED_TRACE(c.order);
    d3d9_test::ResetPresents();
    MakePreview();
    preview->MeasurePass(true);
    auto a = MakeFrame(PictureProps(eZTCC_UYVY, kH, c.order), UyvyBars());
    // Holds the same colours as A but is a separate frame, and that is enough to make it a new
    // picture that is uploaded again.
    auto b = MakeFrame(PictureProps(eZTCC_UYVY, kH, c.order), UyvyBars());
    int64_t passes = 0;
    for (IKFrameInternal* f : {a.Get(), a.Get(), b.Get()}) {
      ASSERT_EQ(Queue(f), S_OK);
      ++passes;
      // Each pass is awaited before the next frame is queued, so the sums read afterwards belong
      // to three finished passes.
      ASSERT_TRUE(Eventually([&] { return preview->PassTimes().passes == passes; }));
    }
    PreviewPassTimes t = preview->PassTimes();
    EXPECT_EQ(t.uploads, 2);
    EXPECT_EQ(t.draws, c.draws);
    // Stage times depend on the machine, so they are only required not to be negative.
    for (double stage : {t.upload, t.stretch, t.draw, t.present, t.other}) EXPECT_GE(stage, 0.0);

    preview->MeasurePass(false);
    // Both baselines are taken after the measuring was switched off and before the next frame, so
    // the differences below belong to that frame alone.
    const uint64_t shown = d3d9_test::PresentCount(preview->Window());
    const int64_t rendered = Stat(u"video_rendered");
    ASSERT_EQ(Queue(b.Get()), S_OK);
    ASSERT_TRUE(WaitPresents(shown + 1));
    // Stopping the render thread ends its pass before the sums are read.
    preview->StopPreviewRendering(true);
    EXPECT_EQ(Stat(u"video_rendered"), rendered + 1);
    const PreviewPassTimes after = preview->PassTimes();
    EXPECT_EQ(after.passes, 3);
    EXPECT_EQ(after.uploads, 2);
    EXPECT_EQ(after.draws, c.draws);
    // Exact comparison of doubles is intended: with measuring off nothing may be added, so the
    // sums must be the very same values.
    EXPECT_EQ(after.upload, t.upload);
    EXPECT_EQ(after.other, t.other);
    preview.reset();
  }
}

// Works on a queue of its own, without a render thread, so the sizes change only by the calls
// here. The space event is signalled below two frames and cleared from two on. Push itself still
// takes a third, and refuses a fourth with E_OUTOFMEMORY. A time-out of 0 reads the event without
// waiting.
TEST_F(RenderWindowTest, QueueRules) {
  RenderQueue q;
  auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
  EXPECT_EQ(WaitForSingleObject(q.SpaceEvent(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(q.Push(frame.Get()), S_OK);
  EXPECT_EQ(WaitForSingleObject(q.SpaceEvent(), 0), WAIT_OBJECT_0) << "one queued: room";
  EXPECT_EQ(q.Push(frame.Get()), S_OK);
  EXPECT_EQ(WaitForSingleObject(q.SpaceEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "two queued: hold";
  EXPECT_EQ(q.Push(frame.Get()), S_OK);
  EXPECT_EQ(q.Push(frame.Get()), E_OUTOFMEMORY);
  EXPECT_EQ(q.Size(), 3u);
  size_t left = 0;
  // Pop hands its reference to the caller, who must release it, and stores how many frames remain.
  // With two remaining the producers are still held; room is signalled again at one.
  IKFrameInternal* popped = q.Pop(&left);
  ASSERT_EQ(popped, frame.Get());
  popped->Release();
  EXPECT_EQ(left, 2u);
  EXPECT_EQ(WaitForSingleObject(q.SpaceEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  popped = q.Pop(&left);
  popped->Release();
  EXPECT_EQ(WaitForSingleObject(q.SpaceEvent(), 0), WAIT_OBJECT_0) << "one left: room";
  q.Push(frame.Get());
  // Clear has to release the frames it drops and signal room again, otherwise a waiting producer
  // would stay blocked on an empty queue.
  q.Clear();
  EXPECT_EQ(q.Size(), 0u);
  EXPECT_EQ(WaitForSingleObject(q.SpaceEvent(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(q.Pop(&left), nullptr);
  // Every reference the queue took is given back.
  frame->AddRef();
  // Release returns the remaining count, so adding a reference and dropping it again reads the
  // count: 1 is the one held by this test.
  EXPECT_EQ(frame->Release(), 1u);
}

TEST_F(RenderWindowTest, ProducersAreHeldAtTwoAndDropFramesGivesUp) {
  d3d9_test::Faults f;
  // Each present takes 300 ms, which keeps the render thread busy with the first frame while the
  // calls below fill the queue behind it. Without the delay it could empty the queue before the
  // producer is held.
  f.presentDelayMs = 300;
  d3d9_test::SetFaults(f);
  MakePreview();
  auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
  ASSERT_EQ(Queue(frame.Get()), S_OK);
  // The first one is being drawn (slowly); two more fill the queue to two.
  ASSERT_TRUE(Eventually([&] { return preview->Queue().Size() == 0; }));
  ASSERT_EQ(Queue(frame.Get()), S_OK);
  ASSERT_EQ(Queue(frame.Get()), S_OK);
  EXPECT_EQ(Queue(frame.Get(), true), S_FALSE) << "dropped at once";

  // A producer without drop frames waits; stopping the rendering frees it.
  std::atomic<bool> released{false};
  std::thread producer([&] { released.store(preview->WaitForQueueSpace(false)); });
  // Gives the producer time to reach its wait, well within the 300 ms of the present in progress.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  preview->StopPreviewRendering(false);
  producer.join();
  // A stop wakes the waiting producer with true, the same answer as for real room, so true does
  // not mean that a frame was taken out to be drawn. The queue and the frame counter must be empty
  // afterwards, while the thread itself survives because the argument was false.
  EXPECT_TRUE(released.load());
  EXPECT_EQ(preview->Queue().Size(), 0u);
  EXPECT_EQ(preview->FrameCounter().load(), 0u);
  EXPECT_NE(WorkerThreadState(&preview->RenderThread()), 0) << "the render thread stays";
}

TEST_F(RenderWindowTest, DisablingHidesAndDetachesTheWindowAndEmptiesTheQueue) {
  MakePreview();
  auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
  ASSERT_EQ(Queue(frame.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(1));
  const HWND hwnd = preview->Window();
  // Disabling takes effect before the call returns: the window state, its parent and the queue are
  // read directly afterwards, without polling. The window is kept, and enabling it again puts the
  // same handle back into the host.
  preview->PreviewShowVideo(true, false);
  null_window::WindowState s;
  ASSERT_TRUE(null_window::GetState(hwnd, &s));
  EXPECT_FALSE(s.shown);
  EXPECT_EQ(GetParent(hwnd), nullptr);
  EXPECT_EQ(preview->Queue().Size(), 0u);
  // Nothing is drawn while disabled.
  ASSERT_EQ(Queue(frame.Get()), S_OK);
  EXPECT_TRUE(Eventually([&] { return preview->Queue().Size() == 0; }));
  // The queue being empty shows that the frame was taken, not that it was discarded. The pause
  // gives an unwanted present time to show up before the count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(d3d9_test::PresentCount(hwnd), 1u);
  preview->PreviewShowVideo(true, true);
  EXPECT_EQ(GetParent(hwnd), host);
  ASSERT_TRUE(null_window::GetState(hwnd, &s));
  EXPECT_TRUE(s.shown);
}

TEST_F(RenderWindowTest, StoppingWithCloseThenAFrameMakesANewWindowAndDevice) {
  MakePreview();
  auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
  ASSERT_EQ(Queue(frame.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(1));
  const HWND first = preview->Window();
  // Remembered so that the new frame can be shown to have caused another device creation and not a
  // reuse of the old device.
  const size_t creations = d3d9_test::LastDevice().creationResults.size();
  // With true the render thread has ended by the time the call returns, so its state is read once,
  // while the disappearance of the window is polled.
  preview->StopPreviewRendering(true);
  EXPECT_EQ(WorkerThreadState(&preview->RenderThread()), 0);
  EXPECT_TRUE(Eventually([&] { return !IsWindow(first); }));
  auto second = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
  ASSERT_EQ(Queue(second.Get()), S_OK);
  // The window is replaced while this polls, so the handle is read once per round and checked
  // before its presents are counted. Comparing with the first handle keeps the old window's
  // present from satisfying the condition.
  ASSERT_TRUE(Eventually([&] {
    const HWND w = preview->Window();
    return w && w != first && d3d9_test::PresentCount(w) >= 1;
  }));
  EXPECT_GT(d3d9_test::LastDevice().creationResults.size(), creations);
  EXPECT_EQ(GetParent(preview->Window()), host) << "the host is applied again with the new device";
}

TEST_F(RenderWindowTest, ADestroyedHostEndsTheWindowThreadAndTheNextFrameMakesANewWindow) {
  MakePreview();
  auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
  ASSERT_EQ(Queue(frame.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(1));
  const HWND first = preview->Window();
  ASSERT_TRUE(null_window::DestroyForeignWindow(host));
  // Cleared so that TearDown does not destroy the same window a second time.
  host = nullptr;
  // The preview's window is a child and goes with its host, and the thread that ran it ends as
  // well. Waiting for both matters: the call below has to start from a finished thread to show
  // that it can make another window.
  EXPECT_TRUE(Eventually([&] { return !IsWindow(first) && WorkerThreadState(&preview->m_thread) == 0; }));
  // Destruction (and a new window) does not wait for ever.
  EXPECT_EQ(preview->EnsurePreviewWindow(), S_OK);
  EXPECT_NE(preview->Window(), first);
}

// Our top-level windows that are on the screen, with their rectangles.
std::vector<RECT> ShownTopLevelsOfOurs() {
  std::vector<RECT> shown;
  // The children of no window are the top-level ones. Foreign windows, such as the hosts the tests
  // make, and hidden ones are left out, so an empty result means that the preview shows nothing of
  // its own outside a host.
  for (HWND w : null_window::Children(nullptr)) {
    null_window::WindowState s;
    if (null_window::GetState(w, &s) && !s.foreign && s.shown) shown.push_back(s.screenRect);
  }
  return shown;
}

// The host goes with the preview's window inside it; the host then gives
// another window (or none: a top-level window of the preview's own), and
// the frames that follow show there.
TEST_F(RenderWindowTest, AfterTheHostWasDestroyedANewWindowSettingShowsPicturesAgain) {
  for (const bool topLevel : {false, true}) {
    SCOPED_TRACE(topLevel ? "top-level" : "new host");
    host = null_window::CreateForeignWindow(nullptr, {0, 0, 128, 96});
    MakePreview();
    auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
    ASSERT_EQ(Queue(frame.Get()), S_OK);
    ASSERT_TRUE(WaitPresents(1));
    const HWND first = preview->Window();
    ASSERT_TRUE(null_window::DestroyForeignWindow(host));
    host = nullptr;
    ASSERT_TRUE(Eventually([&] { return !IsWindow(first); }));
    // Frames while there is no host: nothing of ours appears on the screen.
    ASSERT_EQ(Queue(frame.Get()), S_OK);
    EXPECT_TRUE(Eventually([&] { return preview->Queue().Size() == 0; }));
    EXPECT_TRUE(ShownTopLevelsOfOurs().empty());

    const HWND second = topLevel ? nullptr : null_window::CreateForeignWindow(nullptr, {0, 0, 128, 96});
    preview->PreviewAttachWindow(nullptr, reinterpret_cast<intptr_t>(second), 0);
    // Shared with the lambda below, which refreshes it at each poll; after the loop it holds the
    // last window seen.
    HWND now = nullptr;
    // One frame may not be enough, since frames taken before the new window is ready can be
    // discarded. So another is queued in each of up to 100 rounds, each of which waits about 50
    // ms, until a window has a present.
    for (int i = 0; i < 100 && !(now && d3d9_test::PresentCount(now) >= 1); ++i) {
      ASSERT_EQ(Queue(frame.Get()), S_OK);
      Eventually(
          [&] {
            now = preview->Window();
            return now && now != first && d3d9_test::PresentCount(now) >= 1;
          },
          50);
    }
    ASSERT_TRUE(now && now != first);
    EXPECT_GE(d3d9_test::PresentCount(now), 1u);
    null_window::WindowState state;
    ASSERT_TRUE(null_window::GetState(now, &state));
    EXPECT_TRUE(state.shown);
    // In the top-level round second is null, so this also checks that the window has no parent.
    EXPECT_EQ(state.parent, second);
    const WindowImage image = Last();
    EXPECT_GT(image.width, 0);
    preview.reset();
    if (second) null_window::DestroyForeignWindow(second);
  }
}

// Full screen makes the window a top-level one of the monitor's size, which
// outlives its host; leaving full screen afterwards has no host to go back
// to and leaves nothing of that size on the screen. A new host takes it.
TEST_F(RenderWindowTest, LeavingFullScreenAfterTheHostWentLeavesNoScreenSizedWindow) {
  // The order of events is the point: go full screen, lose the host, leave full screen, get a new
  // host. The window handle stays the same throughout, so the state read at the end belongs to the
  // window from the start.
  MakePreview();
  auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
  ASSERT_EQ(Queue(frame.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(1));
  const HWND hwnd = preview->Window();
  ASSERT_EQ(preview->FindDisplayMonitor(nullptr, true, 0), S_OK);
  const std::vector<RECT> full = ShownTopLevelsOfOurs();
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0].right - full[0].left, 1920);
  ASSERT_TRUE(null_window::DestroyForeignWindow(host));
  host = nullptr;
  ASSERT_TRUE(IsWindow(hwnd)) << "a full-screen window has no parent to go with";
  ASSERT_EQ(preview->FindDisplayMonitor(nullptr, false, 0), S_OK);
  EXPECT_TRUE(ShownTopLevelsOfOurs().empty());
  null_window::WindowState state;
  ASSERT_TRUE(null_window::GetState(hwnd, &state));
  EXPECT_FALSE(state.topmost);
  // Being hidden is not enough: the window must also have given up the monitor's size, or it would
  // cover the screen when it is shown again.
  EXPECT_LT(state.screenRect.right - state.screenRect.left, 1920);

  // Stored in the fixture's member, so TearDown destroys this one.
  host = null_window::CreateForeignWindow(nullptr, {0, 0, 128, 96});
  preview->PreviewAttachWindow(nullptr, reinterpret_cast<intptr_t>(host), 0);
  ASSERT_TRUE(null_window::GetState(hwnd, &state));
  EXPECT_TRUE(state.shown);
  EXPECT_EQ(state.parent, host);
  const uint64_t before = d3d9_test::PresentCount(hwnd);
  ASSERT_EQ(Queue(frame.Get()), S_OK);
  EXPECT_TRUE(Eventually([&] { return d3d9_test::PresentCount(hwnd) > before; }));
}

// ------------------------------------------------------------ device faults

struct FaultCase {
  const char* name;
  d3d9_test::Faults faults;
  bool hideEntry;
};

TEST_F(RenderWindowTest, DeviceFaults) {
  // The four fault sets differ in when they strike. Three hit a working device: lost for four
  // checks, waiting for a reset, and a reset that fails twice. The refusal of hardware vertex
  // processing concerns the creation of the device.
  d3d9_test::Faults lost;
  lost.lostChecks = 4;
  d3d9_test::Faults notReset;
  notReset.notReset = true;
  d3d9_test::Faults hardware;
  hardware.refuseHardwareVertexProcessing = 1;
  d3d9_test::Faults resetFails;
  resetFails.notReset = true;
  resetFails.failReset = 2;
  const FaultCase cases[] = {
      {"lost", lost, false},
      {"not reset", notReset, false},
      {"reset fails twice", resetFails, false},
      {"0x46 refused", hardware, false},
      {"no entry", {}, true},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    d3d9_test::SetFaults({});
    d3d9_test::ResetPresents();
    LoaderHideEntry("Direct3DCreate9", c.hideEntry);
    MakePreview();
    auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
    // The device is created for the first frame, so this fault must be in place before it. The
    // others are set after a picture has been presented and so hit a device in use. Comparing with
    // a std::string compares the text, not the pointers.
    if (c.name == std::string("0x46 refused")) d3d9_test::SetFaults(c.faults);
    ASSERT_EQ(Queue(frame.Get()), S_OK);
    if (!c.hideEntry) {
      ASSERT_TRUE(WaitPresents(1));
    }
    // With the entry hidden no present will come, so the window is the sign that the frame reached
    // the preview.
    ASSERT_TRUE(Eventually([&] { return preview->Window() != nullptr; }));
    const HWND hwnd = preview->Window();
    if (c.name != std::string("0x46 refused")) d3d9_test::SetFaults(c.faults);
    // Producers are never held, whatever the device does; frames go.
    for (int i = 0; i < 12; ++i) {
      auto f = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
      // The queue is empty before each push, so a producer held here would
      // wait for space without end: the watchdog gives it space after a
      // bound only a hang reaches, and the fired watchdog fails the case.
      test_support::Watchdog watchdog([&] { SetEvent(preview->Queue().SpaceEvent()); });
      EXPECT_EQ(Queue(f.Get()), S_OK);
      EXPECT_FALSE(watchdog.Disarm()) << "the producer was held";
      EXPECT_TRUE(Eventually([&] { return preview->Queue().Size() == 0; }));
    }
    // Taken before the frame that checks the recovery, so the creation attempts examined below are
    // those made up to this point.
    const d3d9_test::DeviceRecord rec = d3d9_test::LastDevice();
    if (c.name == std::string("lost")) {
      EXPECT_TRUE(Eventually([&] { return Stat(u"video_rendered") >= 1; }));
      // 13 frames have been queued, the first one and the 12 of the loop. At least three of them
      // must have been discarded while the device was lost, which leaves at most 10 rendered.
      EXPECT_LE(Stat(u"video_rendered"), 13 - 3) << "frames taken while lost are discarded";
    }
    if (c.hideEntry) {
      EXPECT_EQ(d3d9_test::PresentCount(hwnd), 0u);
      D3DDeviceState state;
      // The hidden entry makes a direct creation fail with its own code. ReleaseDevice is then
      // called on the state that never got a device and has to cope with it.
      EXPECT_EQ(CreateD3DDevice(&state, hwnd), E_UNEXPECTED);
      ReleaseDevice(&state, true);
    } else {
      // Drawing resumes.
      const uint64_t before = d3d9_test::PresentCount(hwnd);
      auto f = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
      ASSERT_EQ(Queue(f.Get()), S_OK);
      EXPECT_TRUE(WaitPresents(before + 1));
      ExpectPicture(Last(), 12, 84, 0.0, 1.0, 1);
    }
    if (c.name == std::string("0x46 refused")) {
      // Exactly two attempts: the flags 0x46 are refused and 0x26 is tried next. The device state
      // test finds a single attempt with 0x46 when nothing is refused.
      ASSERT_EQ(rec.creationFlagsTried.size(), 2u);
      EXPECT_EQ(rec.creationFlagsTried[0], 0x46u);
      EXPECT_EQ(rec.creationFlagsTried[1], 0x26u);
    }
    if (c.name == std::string("not reset") || c.name == std::string("reset fails twice")) {
      EXPECT_GE(d3d9_test::LastDevice().resets, 1);
    }
    preview.reset();
    // The hidden entry would otherwise stay in force for the next case.
    LoaderHideEntry("Direct3DCreate9", false);
  }
}

TEST_F(RenderWindowTest, DeviceStatesAndPresentationParameters) {
  PropsSetInt(settings, u"direct3d.scale_filter", 2);
  MakePreview();
  auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
  ASSERT_EQ(Queue(frame.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(1));
  const d3d9_test::DeviceRecord rec = d3d9_test::LastDevice();
  EXPECT_EQ(rec.creationFlagsTried, std::vector<DWORD>{0x46u});
  EXPECT_EQ(rec.window, preview->Window());
  EXPECT_EQ(rec.params.SwapEffect, D3DSWAPEFFECT_COPY);
  EXPECT_TRUE(rec.params.Windowed);
  EXPECT_EQ(rec.params.Flags, D3DPRESENTFLAG_VIDEO);
  EXPECT_EQ(rec.samplerStates.at(D3DSAMP_MINFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
  EXPECT_EQ(rec.samplerStates.at(D3DSAMP_ADDRESSU), D3DTADDRESS_CLAMP);
  EXPECT_EQ(rec.renderStates.at(D3DRS_LIGHTING), 0u);
  EXPECT_EQ(rec.renderStates.at(D3DRS_ALPHAREF), 0x10u);
  EXPECT_EQ(rec.textureStageStates.at(D3DTSS_COLOROP), D3DTOP_MODULATE);
  // The placement did not change on the second draw: one clear only.
  auto again = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
  ASSERT_EQ(Queue(again.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(2));
  // The record is fetched again because rec was filled before the second draw. Two presents with
  // one clear show that an unchanged placement is drawn over without clearing.
  EXPECT_EQ(d3d9_test::LastDevice().clears, 1);
}

// ----------------------------------------------------- window control

TEST_F(RenderWindowTest, TopLevelPlaceAndSizeFromThePicture) {
  // Starts without any window setting, so the first attach with 0 is what makes the window a
  // top-level one. No picture is known yet, and the window gets 720x549 at (64, 64).
  MakePreview(false);
  ASSERT_EQ(preview->EnsurePreviewWindow(), S_OK);
  const HWND hwnd = preview->Window();
  preview->PreviewAttachWindow(nullptr, 0, 0);
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 64);
  EXPECT_EQ(r.top, 64);
  EXPECT_EQ(r.right - r.left, 720);
  EXPECT_EQ(r.bottom - r.top, 549);
  // The visible bit is masked out, so this checks the style alone.
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & ~WS_VISIBLE, WS_OVERLAPPEDWINDOW);
  auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
  ASSERT_EQ(Queue(frame.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(1));
  // The same call as before, but now a picture has been drawn, so the size follows it: 64x36.
  preview->PreviewAttachWindow(nullptr, 0, 0);
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.right - r.left, kW);
  EXPECT_EQ(r.bottom - r.top, kH);
  // Into the host: a child at (0, 0) of its size. The high word is ignored.
  preview->PreviewAttachWindow(nullptr, reinterpret_cast<intptr_t>(host) | (int64_t{0x7} << 32), 0);
  EXPECT_EQ(GetParent(hwnd), host);
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE), WS_CHILD | WS_VISIBLE);
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.right - r.left, 128);
  EXPECT_EQ(r.bottom - r.top, 96);
}

TEST_F(RenderWindowTest, FullScreenOnAChosenOrTheNearestMonitor) {
  null_window::SetMonitors({{0, 0, 1920, 1080}, {1920, 0, 3200, 720}});
  MakePreview();
  // Seeded with values that differ from the expected ones, which shows that both outputs are
  // written even when the answer is S_FALSE.
  bool full = true;
  int32_t monitor = 0;
  EXPECT_EQ(preview->GetFullScreen(nullptr, &full, &monitor), S_FALSE);
  EXPECT_FALSE(full);
  EXPECT_EQ(monitor, -1);
  ASSERT_EQ(preview->EnsurePreviewWindow(), S_OK);
  const HWND hwnd = preview->Window();
  preview->PreviewAttachWindow(nullptr, reinterpret_cast<intptr_t>(host), 0);

  struct Case {
    int32_t n;
    RECT want;
  };
  // Monitor 1 exists and is taken. There is no monitor 5 or -1, so those fall back to the nearest
  // one, which is the first because the host lies on it.
  for (const Case& c : {Case{1, {1920, 0, 3200, 720}}, Case{5, {0, 0, 1920, 1080}}, Case{-1, {0, 0, 1920, 1080}},
                        Case{0, {0, 0, 1920, 1080}}}) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(preview->FindDisplayMonitor(nullptr, true, c.n), S_OK);
    RECT r{};
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, c.want.left);
    EXPECT_EQ(r.right, c.want.right);
    EXPECT_EQ(r.bottom, c.want.bottom);
    EXPECT_EQ(GetParent(hwnd), nullptr);
    EXPECT_EQ(GetFocus(), hwnd);
    null_window::WindowState s;
    ASSERT_TRUE(null_window::GetState(hwnd, &s));
    EXPECT_TRUE(s.topmost);
    EXPECT_TRUE(s.shown);
    EXPECT_EQ(preview->GetFullScreen(nullptr, &full, &monitor), S_OK);
    // The number asked for is reported, not the one used: after a request for 5 the window is on
    // the first monitor, but the answer is still 5.
    EXPECT_EQ(monitor, c.n);
    // Attaching leaves a full-screen window where it is.
    preview->PreviewAttachWindow(nullptr, reinterpret_cast<intptr_t>(host), 0);
    EXPECT_EQ(GetParent(hwnd), nullptr);
    // Back from the nearest monitor for the next case.
    preview->FindDisplayMonitor(nullptr, false, 0);
    EXPECT_EQ(GetParent(hwnd), host);
  }
  // While disabled the window goes back to its host; the request is kept.
  preview->PreviewShowVideo(true, false);
  EXPECT_EQ(preview->FindDisplayMonitor(nullptr, true, 1), S_OK);
  EXPECT_EQ(GetParent(hwnd), host);
  EXPECT_EQ(preview->GetFullScreen(nullptr, &full, &monitor), S_OK);
  EXPECT_EQ(monitor, 1);
}

TEST_F(RenderWindowTest, CursorAndForwarding) {
  MakePreview();
  ASSERT_EQ(preview->EnsurePreviewWindow(), S_OK);
  const HWND hwnd = preview->Window();
  null_window::WindowState s;
  EXPECT_EQ(preview->SetCursor(nullptr, eKCT_NOCURSOR), S_OK);
  // The cursor is applied when the pointer moves over the window, so each change of cursor is
  // followed by an injected movement before the state is read.
  ASSERT_TRUE(null_window::InjectPointer(hwnd, 5, 5));
  // A null cursor alone could also mean that none was ever set; cursorSet tells the hidden cursor
  // from that.
  EXPECT_TRUE(Eventually([&] { return null_window::GetState(hwnd, &s) && s.cursorSet && !s.cursor; }));
  EXPECT_EQ(preview->SetCursor(nullptr, eKCT_HAND), S_OK);
  const HCURSOR hand = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_HAND));
  ASSERT_TRUE(null_window::InjectPointer(hwnd, 6, 6));
  EXPECT_TRUE(Eventually([&] { return null_window::GetState(hwnd, &s) && s.cursor == hand; }));
  // An identifier that is no system cursor hides it.
  EXPECT_EQ(preview->SetCursor(nullptr, static_cast<eKCursorType>(12345)), S_OK);
  ASSERT_TRUE(null_window::InjectPointer(hwnd, 7, 7));
  EXPECT_TRUE(Eventually([&] { return null_window::GetState(hwnd, &s) && !s.cursor; }));

  // Input reaches the host as posted messages.
  null_window::TakeForeignMessages(host);
  ASSERT_TRUE(null_window::InjectKey(hwnd, 0x41));
  // Messages taken from the host are gone for the next poll, so a match is remembered outside the
  // lambda.
  bool keyDown = false;
  EXPECT_TRUE(Eventually([&] {
    for (const MSG& m : null_window::TakeForeignMessages(host)) keyDown |= m.message == WM_KEYDOWN && m.wParam == 0x41;
    return keyDown;
  }));
  // Without a host the key is swallowed and nothing else happens.
  preview->PreviewAttachWindow(nullptr, 0, 0);
  ASSERT_TRUE(null_window::InjectKey(hwnd, 0x42));
  ASSERT_TRUE(null_window::InjectPointer(hwnd, 8, 8));
  EXPECT_TRUE(Eventually([&] { return null_window::GetState(hwnd, &s) && s.cursorSet; }));
  EXPECT_TRUE(IsWindow(hwnd));
}

// ------------------------------------------------------------ threads

class RenderWindowThreaded : public RenderWindowTest {};

// A producer, the render thread and a host thread that moves the window in
// and out of full screen, all at once.
TEST_F(RenderWindowThreaded, ProducerRenderThreadAndHostThread) {
  // Small monitors: every full-screen present is drawn in software.
  null_window::SetMonitors({{0, 0, 320, 240}, {320, 0, 520, 150}});
  MakePreview();
  std::atomic<bool> stop{false};
  std::thread producer([&] {
    // Every third frame is offered with drop frames on and may be refused, while the others wait
    // for room. Both kinds of producer thus meet the window changes made by the other thread.
    for (int i = 0; i < 120; ++i) {
      auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
      Queue(frame.Get(), (i % 3) == 0);
    }
    stop.store(true);
  });
  std::thread hostThread([&] {
    // The remainders of i by 2 and by 3 make a pattern that repeats after six rounds. Attaching
    // alternates between no host and the host. Of three rounds, the one with remainder 1 enters
    // full screen on monitor 0 and the other two leave it.
    for (int i = 0; !stop.load(); ++i) {
      preview->PreviewAttachWindow(nullptr, reinterpret_cast<intptr_t>(i % 2 ? host : nullptr), 0);
      preview->FindDisplayMonitor(nullptr, (i % 3) == 1, i % 3 - 1);
      preview->SetCursor(nullptr, (i % 2) ? eKCT_NOCURSOR : eKCT_ARROW);
      bool full = false;
      preview->GetFullScreen(nullptr, &full, nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // The producer sets stop after its last frame, and that ends the loop of the host thread.
  producer.join();
  hostThread.join();
  EXPECT_TRUE(Eventually([&] { return preview->Queue().Size() == 0; }));
  // How many frames were dropped or discarded depends on the timing, so no exact count can be
  // expected.
  EXPECT_GT(Stat(u"video_rendered"), 0);
  preview.reset();
}

}  // namespace

namespace {

TEST_F(RenderWindowTest, WithoutAWindowFramesAreDiscardedAndProducersNeverHeld) {
  // Comes after SetUp has made the host and before the preview needs a window, so the failure
  // falls on the preview's window.
  null_window::FailCreations(1);
  MakePreview();
  for (int i = 0; i < 6; ++i) {
    auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
    EXPECT_EQ(Queue(frame.Get()), S_OK);
    // Without a window the frames must still be taken out. If they stayed, the third call to Queue
    // would find two waiting and block.
    EXPECT_TRUE(Eventually([&] { return preview->Queue().Size() == 0; }));
  }
  EXPECT_EQ(preview->Window(), nullptr);
  EXPECT_EQ(d3d9_test::PresentCount(nullptr), 0u);
  EXPECT_EQ(Stat(u"video_rendered"), -1) << "nothing was rendered";
}

}  // namespace

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
// Y = 126 gives 1.164383 * 110 = 128.08, so the colour is 0x808080. It is far enough from white
// and black to tell the two fields apart.
const uint32_t kGrey = RgbOf({126, 128, 128});

// Rows [from, to) of the image are the colour, every other row black.
void ExpectRows(const WindowImage& image, int from, int to, uint32_t colour) {
  ASSERT_EQ(image.height, 96);
  for (int y = 0; y < image.height; ++y) {
    const uint32_t want = y >= from && y < to ? colour : 0;
    // Wrong pixels are counted per row, so a bad row is reported once and not up to 128 times.
    int wrong = 0;
    for (int x = 0; x < image.width; ++x)
      wrong += !Near(image.pixels[static_cast<size_t>(y) * image.width + x], want, 1);
    EXPECT_EQ(wrong, 0) << "row " << y << " should be " << std::hex << want;
  }
}

// The row ranges include the first and exclude the last, as ExpectRows takes them. Colours are
// listed in the order of showing, so the second order has grey first.
struct FieldCase {
  eKInterlace order;
  int firstFrom, firstTo;
  uint32_t firstColour;
  int secondFrom, secondTo;
  uint32_t secondColour;
};

// Even rows white, odd rows grey; 2 window rows a picture line, so half a
// line is one row of the 72-row picture at rows 12 to 83.
TEST_F(RenderWindowTest, InterlacedPicturesAreShownFieldByFieldHalfALineApart) {
  // The unshifted picture covers rows 12 to 83. The field of the even rows moves up by one to 11
  // to 82 and that of the odd rows down by one to 13 to 84. Swapping the field order swaps which
  // is presented first, not the direction in which each moves.
  for (const FieldCase& c : {FieldCase{eKI_Field1First, 11, 83, kWhite, 13, 85, kGrey},
                             FieldCase{eKI_Field2First, 13, 85, kGrey, 11, 83, kWhite}}) {
    SCOPED_TRACE(c.order);
    d3d9_test::ResetPresents();
    MakePreview();
    auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH, c.order), Uyvy([](int, int y) {
                             return y % 2 ? Yuv{126, 128, 128} : Yuv{235, 128, 128};
                           }));
    ASSERT_EQ(Queue(frame.Get()), S_OK);
    ASSERT_TRUE(WaitPresents(2));
    const HWND hwnd = preview->Window();
    const std::vector<d3d9_test::Presented> log = d3d9_test::PresentLog();
    ASSERT_EQ(log.size(), 2u);
    ExpectRows(log[0].image, c.firstFrom, c.firstTo, c.firstColour);
    // The two rows that the first field covered and the second does not must be black here, so its
    // leftovers are cleared between the fields of a first picture. The next test shows the case
    // where they stay.
    ExpectRows(log[1].image, c.secondFrom, c.secondTo, c.secondColour);
    // The same picture again: presented once, as its second field.
    ASSERT_EQ(Queue(frame.Get()), S_OK);
    ASSERT_TRUE(WaitPresents(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(d3d9_test::PresentCount(hwnd), 3u);
    ExpectRows(Last(), c.secondFrom, c.secondTo, c.secondColour);
    preview.reset();
  }
}

// A new interlaced picture: its first field is drawn over what the second
// field of the last one left, and only the rows the shift uncovers keep it.
TEST_F(RenderWindowTest, TheShiftOfTheSecondFieldShowsOnTheNextPicture) {
  MakePreview();
  auto white = MakeFrame(PictureProps(eZTCC_UYVY, kH, eKI_Field1First), Uyvy([](int, int y) {
                           return y % 2 ? Yuv{16, 128, 128} : Yuv{235, 128, 128};
                         }));
  // A separate frame with the same content. Queueing the first one again would be a repeat,
  // presented once, and the count would stop at 3.
  auto again = MakeFrame(PictureProps(eZTCC_UYVY, kH, eKI_Field1First), Uyvy([](int, int y) {
                           return y % 2 ? Yuv{16, 128, 128} : Yuv{235, 128, 128};
                         }));
  ASSERT_EQ(Queue(white.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(2));
  ASSERT_EQ(Queue(again.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(4));
  // White first field at rows 11-82, then the black second field at 13-84
  // without a clear: rows 11 and 12 stay white.
  ExpectRows(Last(), 11, 13, kWhite);
}

}  // namespace

namespace {

TEST_F(RenderWindowTest, AutoSizeFitsATopLevelWindowToThePictureOnly) {
  PropsSetBool(settings, u"auto_size", true);
  MakePreview();
  auto frame = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
  ASSERT_EQ(Queue(frame.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(1));
  const HWND hwnd = preview->Window();
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.right - r.left, 128) << "a window in a host keeps the host's size";
  preview->PreviewAttachWindow(nullptr, 0, 0);
  // Moves the window away from the picture's size, so the next frame has something to correct. The
  // position is left alone, and the left edge of 64 checked below must survive the resizing too.
  SetWindowPos(hwnd, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  auto next = MakeFrame(PictureProps(eZTCC_UYVY, kH), UyvyBars());
  ASSERT_EQ(Queue(next.Get()), S_OK);
  ASSERT_TRUE(WaitPresents(2));
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 64);
  EXPECT_EQ(r.right - r.left, kW);
  EXPECT_EQ(r.bottom - r.top, kH);
}

}  // namespace

namespace {

class PresentationTest : public RenderWindowTest {
 protected:
  // The fault is set before the device is created because the surface formats are probed during
  // the creation. The device gets a small window of this fixture, not the host, and no preview or
  // render thread takes part in the tests below.
  void Open(bool yuv) {
    d3d9_test::Faults f;
    f.noYuvConversion = !yuv;
    d3d9_test::SetFaults(f);
    { D3DPreviewEx2 registersTheModule(nullptr); }
    window = null_window::CreateForeignWindow(nullptr, {0, 0, 64, 48});
    ASSERT_EQ(CreateD3DDevice(&state, window), S_OK);
  }
  void TearDown() override {
    ResetTexture(&texture);
    ReleaseDevice(&state, true);
    null_window::DestroyForeignWindow(window);
    RenderWindowTest::TearDown();
  }
  D3DDeviceState state;
  PreviewTexture texture;
  HWND window = nullptr;
};

TEST_F(PresentationTest, SurfaceFormatsAreProbedInOrder) {
  Open(true);
  // The formats found are packed from the front of the list and D3DFMT_UNKNOWN marks its end. With
  // YUV conversion refused, the next test finds the same list without its first two entries.
  EXPECT_EQ(state.surfaceFormats[0], D3DFMT_UYVY);
  EXPECT_EQ(state.surfaceFormats[1], D3DFMT_YUY2);
  EXPECT_EQ(state.surfaceFormats[2], D3DFMT_A8R8G8B8);
  EXPECT_EQ(state.surfaceFormats[3], D3DFMT_X8R8G8B8);
  EXPECT_EQ(state.surfaceFormats[4], D3DFMT_UNKNOWN);
  // Another pixel format can share a surface format: HDYC uses the UYVY surface. v210 has no
  // surface of its own kind and gets X8R8G8B8.
  EXPECT_EQ(SurfaceFormatFor(&state, eZTCC_HDYC), D3DFMT_UYVY);
  EXPECT_EQ(SurfaceFormatFor(&state, eZTCC_YUY2), D3DFMT_YUY2);
  EXPECT_EQ(SurfaceFormatFor(&state, eZTCC_RGB24), state.DefaultFormat()) << "never probed";
  EXPECT_EQ(SurfaceFormatFor(&state, eZTCC_v210), D3DFMT_X8R8G8B8);
  EXPECT_EQ(PixelFormatOfSurface(D3DFMT_A8R8G8B8), eZTCC_RGB32);
  // A state that already has its device is left as it is, and S_FALSE says so.
  EXPECT_EQ(CreateD3DDevice(&state, window), S_FALSE);
}

TEST_F(PresentationTest, WithoutYuvConversionOnlyRgbIsProbed) {
  Open(false);
  EXPECT_EQ(state.surfaceFormats[0], D3DFMT_A8R8G8B8);
  EXPECT_EQ(state.surfaceFormats[1], D3DFMT_X8R8G8B8);
  EXPECT_EQ(state.surfaceFormats[2], D3DFMT_UNKNOWN);
  EXPECT_EQ(SurfaceFormatFor(&state, eZTCC_UYVY), D3DFMT_X8R8G8B8);
}

TEST_F(PresentationTest, UploadsRetryWhileTheDeviceDrawsAndFollowThePictureSize) {
  Open(true);
  const K_AV_PROPS props = PictureProps(eZTCC_UYVY, kH);
  const std::vector<uint8_t> pixels = UyvyBars();
  const K_TIME time{100, 500, {}, eKFrameFlags{}};
  d3d9_test::Faults f;
  // Two locks in a row find the device busy. With 1 as the next to last argument the upload gives
  // up and reports that; with 2 the same two busy locks are overcome.
  f.stillDrawingLocks = 2;
  d3d9_test::SetFaults(f);
  EXPECT_EQ(UploadFrameToSurface(&texture.surface, &state, props, pixels.data(), static_cast<int64_t>(pixels.size()),
                                 time, 1, nullptr),
            D3DERR_WASSTILLDRAWING);
  f.stillDrawingLocks = 2;
  d3d9_test::SetFaults(f);
  // A manual-reset event that starts unsignalled, so finding it signalled shows that the upload
  // set it, and waiting does not reset it.
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(UploadFrameToSurface(&texture.surface, &state, props, pixels.data(), static_cast<int64_t>(pixels.size()),
                                 time, 2, done),
            S_OK);
  EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_OBJECT_0);
  CloseHandle(done);
  EXPECT_EQ(texture.surface.desc.Format, D3DFMT_UYVY);
  IDirect3DSurface9* first = texture.surface.surface;
  // The surface already fits the size and format, so it is kept and S_FALSE returned.
  EXPECT_EQ(EnsureSurface(&texture.surface, &state, props.vidProps), S_FALSE);
  K_VID_PROPS out{};
  K_TIME outTime{};
  // Seeded with a value that is no field number, to show that a progressive picture writes -1.
  int32_t field = 5;
  ASSERT_NE(GetDrawTexture(&texture, &state, &out, &outTime, &field), nullptr);
  EXPECT_EQ(field, -1);
  EXPECT_EQ(outTime.rtEndTime, 500);
  EXPECT_EQ(texture.desc.Height, static_cast<UINT>(kH));

  // Interlaced: the texture holds one field, and the time is that field's half.
  K_AV_PROPS interlaced = PictureProps(eZTCC_UYVY, kH, eKI_Field1First);
  ASSERT_EQ(UploadFrameToSurface(&texture.surface, &state, interlaced, pixels.data(),
                                 static_cast<int64_t>(pixels.size()), time, -1, nullptr),
            S_OK);
  EXPECT_EQ(texture.surface.surface, first) << "same size and format: the surface is kept";
  ASSERT_NE(GetDrawTexture(&texture, &state, &out, &outTime, &field), nullptr);
  EXPECT_EQ(field, 0);
  EXPECT_EQ(outTime.rtStartTime, 100);
  // The frame lasts from 100 to 500. Its first field gets 100 to 300, and the second one starts at
  // 300.
  EXPECT_EQ(outTime.rtEndTime, 300);
  EXPECT_EQ(texture.desc.Height, static_cast<UINT>(kH / 2));
  // Stands in for the first field having been shown: with one field left, the next draw texture is
  // the second field.
  texture.surface.fieldsLeft.store(1);
  ASSERT_NE(GetDrawTexture(&texture, &state, &out, &outTime, &field), nullptr);
  EXPECT_EQ(field, 1);
  EXPECT_EQ(outTime.rtStartTime, 300);

  // Another size: a new surface.
  K_AV_PROPS smaller = PictureProps(eZTCC_UYVY, kH / 2);
  ASSERT_EQ(UploadFrameToSurface(&texture.surface, &state, smaller, pixels.data(), static_cast<int64_t>(pixels.size()),
                                 time, -1, nullptr),
            S_OK);
  EXPECT_EQ(texture.surface.desc.Height, static_cast<UINT>(kH / 2));
  // After the reset the slot holds no picture, so no draw texture comes back and its properties
  // are no longer valid.
  FrameSlotReset(&texture.surface);
  EXPECT_EQ(GetDrawTexture(&texture, &state, &out, nullptr, nullptr), nullptr);
  EXPECT_FALSE(IsVideoPropsValid(&texture.surface.props));
}

// Packed 4:2:2 of an odd width is copied in whole pairs of pixels while
// the frame's bytes hold them, and never read past those bytes (then the
// pairs before the unpaired pixel alone): each picture ends at a page no
// read may touch.
TEST_F(PresentationTest, OddWidthPairsAreCopiedWholeOnlyInsideTheFramesBytes) {
  Open(true);
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* mapped = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* base = static_cast<uint8_t*>(mapped);
  // Any access to the second page now ends the process, so a read of even one byte past the
  // picture cannot go unnoticed.
  ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
  // A row of 63 pixels has 126 bytes of its own and 2 more up to the row size of 128, which
  // complete the 32nd pair. The whole picture is 3 * 128 = 384 bytes; the short one ends after 2 *
  // 128 + 126 = 382.
  constexpr int32_t kOddWidth = 63, kRows = 3, kRowBytes = 128;
  struct Case {
    eZTCC fcc;
    int32_t bytes;  // of the frame: whole rows, or ending after the last pixel's own two bytes
    bool whole;
  };
  for (const Case& c : {Case{eZTCC_UYVY, kRows * kRowBytes, true}, Case{eZTCC_YUY2, kRows * kRowBytes, true},
                        Case{eZTCC_UYVY, (kRows - 1) * kRowBytes + kOddWidth * 2, false},
                        Case{eZTCC_YUY2, (kRows - 1) * kRowBytes + kOddWidth * 2, false}}) {
    SCOPED_TRACE(testing::Message() << c.fcc << " " << c.bytes);
    K_AV_PROPS props = PictureProps(c.fcc, kRows);
    props.vidProps.nWidth = kOddWidth;
    props.vidProps.nRowBytes = kRowBytes;
    // Places the last byte of the picture directly before the protected page, whichever size the
    // case has.
    uint8_t* picture = base + page - c.bytes;
    // Values run from 1 to 251 and are never 0, so bytes left at zero are noticed. 251 does not
    // divide the row size, so the rows differ from one another.
    for (int32_t i = 0; i < c.bytes; ++i) picture[i] = static_cast<uint8_t>(i % 251 + 1);
    ASSERT_EQ(UploadFrameToSurface(&texture.surface, &state, props, picture, c.bytes, {}, -1, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture.surface.surface->LockRect(&locked, nullptr, 0), S_OK);
    for (int32_t y = 0; y < kRows; ++y) {
      // The surface's rows are Pitch bytes apart, which need not equal the 128 of the source.
      const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch;
      // The division comes first: 63 / 2 = 31 pairs of 4 bytes are 124 bytes. In the short case
      // nothing is asked about what follows them in the row.
      const size_t copied = c.whole ? kRowBytes : kOddWidth / 2 * 4;
      EXPECT_EQ(std::memcmp(row, picture + static_cast<ptrdiff_t>(y) * kRowBytes, copied), 0) << "row " << y;
    }
    texture.surface.surface->UnlockRect();
  }
  munmap(mapped, 2 * page);
}

}  // namespace
