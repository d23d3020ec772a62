// The render window's intake: downscale, fields, skip and drop, display
// format and queueing, seen through the null window back-end and the
// memory presenter of the software Direct3D 9.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cmath>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "convert/picture_planes.h"
#include "core/media/video_format.h"
#include "core/props/props_path.h"
#include "core/props/props_typed.h"
#include "platform/com/class_table.h"
#include "device_stand_ins/d3d9/d3d9_testing.h"
#include "platform/window/window_testing.h"
#include "preview/d3d_preview.h"
#include "preview/render_frame_intake.h"
#include "support/core_module_fixture.h"
#include "support/props_test_nodes.h"

namespace {

using namespace XMLParse;

// Calls fn up to ms times with a sleep of at least 1 ms between calls, then once more after the
// last sleep. The limit therefore counts sleeps, not clock time, and a busy machine waits longer
// than ms milliseconds instead of failing early. With ms at 0 the condition is still tested once.
template <class Fn>
bool Eventually(Fn fn, int ms = 20000) {
  for (int i = 0; i < ms; ++i) {
    if (fn()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return fn();
}

// Studio-range samples of 8 bits, kept as int so that differences such as u - 128 and shifts to 10
// bits need no casts. Writers narrow them to uint8_t when they store them.
struct Yuv {
  int y, u, v;
};
// 75% colour bars, studio range.
constexpr Yuv kBars[8] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                          {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};

// Clamps before it rounds, so the result always fits a byte: -3.2 gives 0, 254.6 gives 255 and 300
// gives 255. Without the clamp a channel outside the range would spill into its neighbour when
// RgbOf packs the three.
int Clamp8(double v) { return static_cast<int>(std::lround(std::min(255.0, std::max(0.0, v)))); }

// The BT.601 studio-range equations.
uint32_t RgbOf(const Yuv& c) {
  // Black at 16 becomes 0 and the chroma is centred on 128. Bar 0 {180, 128, 128} has no chroma
  // left, so each channel is 164 * 1.164383 = 190.96, rounded to 191, and the colour is 0xBFBFBF.
  const double y = 1.164383 * (c.y - 16), u = c.u - 128.0, v = c.v - 128.0;
  const int r = Clamp8(y + 1.596027 * v), g = Clamp8(y - 0.391762 * u - 0.812968 * v), b = Clamp8(y + 2.017232 * u);
  // Packed as 0x00RRGGBB, the layout the tests compare with presented pixels once their top byte
  // is masked off.
  return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

// Compares the three low bytes one by one and ignores the top byte, so whatever the presenter
// leaves there does not matter. With tolerance 2, 0xBDC1BF is near 0xBFBFBF, but 0xBCBFBF is not,
// as its red is 3 away.
bool Near(uint32_t got, uint32_t want, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

// Builds video-only props: all that is not set here, the audio part included, stays zero. A test
// that needs other values, such as no aspect or a locked frame, changes the returned copy before
// it makes the frame.
K_AV_PROPS Props(eZTCC fcc, int32_t width, int32_t height, eKInterlace interlace = eKI_Progressive) {
  K_AV_PROPS p{};
  p.vidProps.eVideoFormat = eKVF_Custom;
  p.vidProps.fccType = fcc;
  p.vidProps.nWidth = width;
  p.vidProps.nHeight = height;
  // The row length comes from the same function the pixel painters use, so a vector filled by Uyvy
  // or Rgb has the row layout that these props announce to the frame.
  p.vidProps.nRowBytes = RowBytesOfFourCC(fcc, width);
  p.vidProps.eInterlace = interlace;
  p.vidProps.nAspectX = 16;
  p.vidProps.nAspectY = 9;
  p.vidProps.dblRate = 25.0;
  return p;
}

// pixels null: a black picture.
ComPtr<IKFrameInternal> MakeFrame(const K_AV_PROPS& props, const std::vector<uint8_t>* pixels = nullptr,
                                  int32_t flags = eKFF_None) {
  ComPtr<IKFrameInternal> frame;
  const int64_t video = pixels ? reinterpret_cast<intptr_t>(pixels->data()) : 0;
  EXPECT_EQ(LinkedCoreService()->FrameCreateFromProps(&props, video, 0, frame.Put(), nullptr), S_OK);
  // The times are read back first so that writing the flags leaves the frame's other time fields
  // as they were created.
  if (frame && flags != eKFF_None) {
    K_TIME t{};
    frame->TimeGet(&t);
    t.eFFlags = static_cast<eKFrameFlags>(flags);
    frame->TimeSet(&t);
  }
  return frame;
}

// A packed 4:2:2 picture (UYVY byte order) whose pair of pixels at unit u
// of display row y has the colour colourAt(u, y).
template <class F>
std::vector<uint8_t> Uyvy(int32_t width, int32_t height, F colourAt) {
  // Paints width / 2 units of four bytes in each row, and both pixels of a pair get the same luma.
  // Bytes of a row beyond those units keep the vector's zeros, so an odd width would leave its
  // last pixel unpainted; the callers pass even widths.
  const size_t row = static_cast<size_t>(RowBytesOfFourCC(eZTCC_UYVY, width));
  std::vector<uint8_t> pixels(row * height);
  for (int y = 0; y < height; ++y)
    for (int u = 0; u < width / 2; ++u) {
      const Yuv c = colourAt(u, y);
      // The pair starts at u * 4 because two pixels share four bytes: unit 3 covers pixels 6 and 7
      // and starts at byte 12 of its row.
      uint8_t* p = &pixels[y * row + static_cast<size_t>(u) * 4];
      p[0] = static_cast<uint8_t>(c.u);
      p[1] = static_cast<uint8_t>(c.y);
      p[2] = static_cast<uint8_t>(c.v);
      p[3] = static_cast<uint8_t>(c.y);
    }
  return pixels;
}

// RGB32 or RGB24, bottom-up (positive height): colourAt(x, display row).
template <class F>
std::vector<uint8_t> Rgb(eZTCC fcc, int32_t width, int32_t height, F colourAt) {
  // Any format other than RGB24 is treated as four bytes a pixel, so this helper does not suit the
  // 8-bit and 16-bit RGB formats.
  const int bytes = fcc == eZTCC_RGB24 ? 3 : 4;
  const size_t row = static_cast<size_t>(RowBytesOfFourCC(fcc, width));
  std::vector<uint8_t> pixels(row * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colourAt(x, y);
      // Display row 0 is stored last: in a 36-row picture it goes to stored row 35 and display row
      // 35 goes to stored row 0. The bytes of a pixel are then blue, green, red.
      uint8_t* p = &pixels[static_cast<size_t>(height - 1 - y) * row + static_cast<size_t>(x) * bytes];
      p[0] = static_cast<uint8_t>(c);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c >> 16);
      if (bytes == 4) p[3] = 0xFF;
    }
  return pixels;
}

// Common ground of the tests. The settings node is new for each test, but it outlives the previews
// made within one, so a test that loops over cases must set every option it varies again and clear
// the "stat" counters where it compares them. MakePreview replaces the host window and the preview
// together; frames handed in afterwards are drawn by the preview's own thread, so a test waits
// before it looks at the picture.
class RenderFrameTest : public ::testing::Test {
 protected:
  // RenderFrameDropTest inherits this pair, so it runs for that suite as well. Both suites use the
  // same static pointer in turn, which is why the tear-down deletes the registry and nulls the
  // pointer.
  static void SetUpTestSuite() {
    s_registry = new TempRegistry();
    // The intake's new frames come from the same module copy as the test's.
    for (const CLSID* clsid : {&CLSID_ZTFactory, &CLSID_KFrameService}) {
      ComPtr<IUnknown> factory;
      DWORD cookie = 0;
      ASSERT_EQ(CoreModuleGetClassObject(*clsid, IID_IClassFactory, factory.PutVoid()), S_OK);
      ASSERT_EQ(CoRegisterClassObject(*clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    }
  }
  static void TearDownTestSuite() {
    delete s_registry;
    s_registry = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(ResetWindowBackend("null", nullptr));
    d3d9_test::SetFaults({});
    d3d9_test::ResetPresents();
    null_window::SetMonitors({{0, 0, 1920, 1080}});
    settings = props_test::MakeNode(u"k-props");
    PropsSetInt(settings, u"direct3d.scale_filter", 1);
    PropsSetString(settings, u"maintain_ar", u"true");
  }
  // Destroying the outer window takes the host with it, as the host is its child, so one call is
  // enough. Both handles are nulled, which makes a second call do nothing; MakePreview and
  // TearDown rely on that.
  void DestroyHost() {
    if (host || outer) null_window::DestroyForeignWindow(outer ? outer : host);
    host = outer = nullptr;
  }
  // The preview goes first because it draws into a window inside the host. The faults are cleared
  // last, when no preview is left that could still be drawing under them.
  void TearDown() override {
    preview.reset();
    DestroyHost();
    d3d9_test::SetFaults({});
  }

  // inFrame: the host is a child of another top-level window of its program.
  D3DPreviewEx2& MakePreview(int hostWidth = 128, int hostHeight = 96, bool inFrame = false) {
    // The old preview ends before its host is destroyed, and the present count is reset between
    // the two previews. That order lets WaitPresented(1) after this call mean the first picture of
    // the new preview and not a late one of the old. The returned reference is to the fixture's
    // own object and ends with the next MakePreview or reset.
    preview.reset();
    DestroyHost();
    outer = inFrame ? null_window::CreateForeignWindow(nullptr, {0, 0, 400, 400}) : nullptr;
    host = null_window::CreateForeignWindow(outer, {0, 0, hostWidth, hostHeight});
    d3d9_test::ResetPresents();
    preview = std::make_unique<D3DPreviewEx2>(settings);
    preview->PreviewAttachWindow(nullptr, reinterpret_cast<intptr_t>(host), 0);
    preview->PreviewShowVideo(true, true);
    return *preview;
  }

  // Gives -1 both when there is no "stat" node and when the node lacks the attribute. A test that
  // expects -1 therefore checks that the counter was never written, which is not the same as a
  // count of 0.
  int64_t Stat(const char16_t* name) {
    XMLNodePtr stat = FindChildByPath(settings, u"stat", false);
    return stat ? PropsGetInt(stat, name, -1) : -1;
  }
  // A missing node, a missing attribute and an empty value all give an empty string. The text is
  // copied before the BSTR is freed, so the result does not depend on it.
  std::u16string StatText(const char16_t* name) {
    XMLNodePtr stat = FindChildByPath(settings, u"stat", false);
    if (!stat) return {};
    BSTR text = nullptr;
    PropsGetText(stat, &text, name);
    std::u16string out = text ? text : u"";
    SysFreeString(text);
    return out;
  }
  // Reads the counter kept in the settings node, while WaitPresented asks the presenter about this
  // preview's window. A test that wants to look at pixels waits for the second.
  bool WaitRendered(int64_t n) {
    return Eventually([&] { return Stat(u"video_rendered") >= n; });
  }
  // n pictures presented since the preview was made: the last upload is done.
  bool WaitPresented(uint64_t n) {
    // Window() is tested first because the preview's window may not exist yet when polling starts;
    // the count is asked for only once there is a handle.
    return Eventually([&] { return preview->Window() && d3d9_test::PresentCount(preview->Window()) >= n; });
  }
  // A failed fetch records a test failure but does not stop the test, as this helper returns a
  // value. Callers check the size or that there are pixels before they index into the image.
  WindowImage Last() {
    d3d9_test::Presented p;
    EXPECT_TRUE(d3d9_test::LastPresented(preview->Window(), &p));
    return p.image;
  }

  static TempRegistry* s_registry;
  XMLNodePtr settings;
  HWND host = nullptr;
  HWND outer = nullptr;
  std::unique_ptr<D3DPreviewEx2> preview;
};
TempRegistry* RenderFrameTest::s_registry = nullptr;

// ------------------------------------------------------------------ downscale

struct DownscaleCase {
  const char* name;
  eZTCC fcc;
  int32_t width, height;
  eKInterlace interlace;
  int hostWidth, hostHeight;
  // As the cases show, 1 thins rows, 2 thins columns, 3 does both and 0 leaves the picture alone.
  int32_t downscale;
  int32_t wantWidth, wantHeight;
  bool wantInterlaced;
  eZTCC wantFcc;
  bool wantView;  // a "downscale" text is published
};

// The factors are whole quotients of picture by host. RGB32 of 1001 in a host of 200 gives 5,
// hence 200 columns; 640 x 480 in 200 x 200 gives 3 and 2, hence 213 x 240. YUV formats thin
// columns by no more than 2, so 1920 in 480 becomes 960 and not 480. An interlaced picture needs
// an even row factor: 576 / 190 is 3, lowered to 2, hence 288 rows. Thinned rows make the picture
// progressive, while thinned columns leave it interlaced.
TEST_F(RenderFrameTest, DownscaleFollowsTheHostWindow) {
  const DownscaleCase cases[] = {
      {"UYVY both", eZTCC_UYVY, 1920, 1080, eKI_Field1First, 480, 270, 3, 960, 270, false, eZTCC_UYVY, true},
      {"UYVY vertical", eZTCC_UYVY, 1920, 1080, eKI_Field1First, 480, 270, 1, 1920, 270, false, eZTCC_UYVY, true},
      {"UYVY horizontal", eZTCC_UYVY, 1920, 1080, eKI_Field1First, 480, 270, 2, 960, 1080, true, eZTCC_UYVY, true},
      {"taller host", eZTCC_UYVY, 1920, 1080, eKI_Field1First, 480, 2000, 1, 1920, 1080, true, eZTCC_UYVY, false},
      {"off", eZTCC_UYVY, 1920, 1080, eKI_Field1First, 480, 270, 0, 1920, 1080, true, eZTCC_UYVY, false},
      {"interlaced fy made even", eZTCC_YUY2, 720, 576, eKI_Field2First, 720, 190, 1, 720, 288, false, eZTCC_YUY2,
       true},
      {"RGB32 width 1001", eZTCC_RGB32, 1001, 100, eKI_Progressive, 200, 100, 2, 200, 100, false, eZTCC_RGB32, true},
      {"RGB32 both", eZTCC_RGB32, 640, 480, eKI_Progressive, 200, 200, 3, 213, 240, false, eZTCC_RGB32, true},
      {"ARGB32 fx 4", eZTCC_ARGB32, 640, 360, eKI_Progressive, 160, 360, 2, 160, 360, false, eZTCC_ARGB32, true},
      {"YVYU fx 2", eZTCC_YVYU, 1280, 720, eKI_Progressive, 320, 720, 2, 640, 720, false, eZTCC_UYVY, true},
      {"HDYC fx 2", eZTCC_HDYC, 1280, 720, eKI_Progressive, 320, 720, 2, 640, 720, false, eZTCC_UYVY, true},
      // Pixels that are not whole 32-bit units, and planes, are copied pixel by pixel.
      {"RGB24 fx 3", eZTCC_RGB24, 640, 480, eKI_Progressive, 200, 200, 2, 213, 480, false, eZTCC_RGB32, true},
      {"RGB24 both", eZTCC_RGB24, 640, 480, eKI_Progressive, 200, 200, 3, 213, 240, false, eZTCC_RGB32, true},
      {"v210 fx 2", eZTCC_v210, 1920, 1080, eKI_Progressive, 480, 270, 2, 960, 1080, false, eZTCC_UYVY, true},
      {"v210 both", eZTCC_v210, 1920, 1080, eKI_Field1First, 480, 270, 3, 960, 270, false, eZTCC_UYVY, true},
      {"I420 both", eZTCC_I420, 1920, 1080, eKI_Progressive, 480, 270, 3, 960, 270, false, eZTCC_UYVY, true},
      {"YV12 vertical", eZTCC_YV12, 1920, 1080, eKI_Field1First, 480, 270, 1, 1920, 270, false, eZTCC_UYVY, true},
      {"NV12 horizontal", eZTCC_NV12, 1280, 720, eKI_Progressive, 320, 720, 2, 640, 720, false, eZTCC_UYVY, true},
  };
  for (const DownscaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    PropsSetInt(settings, u"preview.downscale", c.downscale);
    // The counters and the "downscale" text of the case before are still in the shared node. Left
    // there, they would satisfy the text check of a case that publishes nothing and break the
    // expected count of 1.
    if (XMLNodePtr stat = FindChildByPath(settings, u"stat", false)) stat->AttributesRemoveAll();
    MakePreview(c.hostWidth, c.hostHeight);
    auto frame = MakeFrame(Props(c.fcc, c.width, c.height, c.interlace));
    ASSERT_TRUE(frame);
    EXPECT_EQ(preview->PreviewRenderFrame(frame.Get(), -1), S_OK);
    ASSERT_TRUE(WaitPresented(1));
    const K_VID_PROPS shown = preview->PictureFormat();
    EXPECT_EQ(shown.nWidth, c.wantWidth);
    // The sign of a height tells the row order and not the size, so the magnitude is compared.
    EXPECT_EQ(std::abs(shown.nHeight), c.wantHeight);
    EXPECT_EQ(VideoFieldOrder(&shown) != 0, c.wantInterlaced);
    EXPECT_EQ(shown.fccType, c.wantFcc);
    const std::u16string text = StatText(u"downscale");
    EXPECT_EQ(!text.empty(), c.wantView);
    if (c.wantView) {
      // Looks for the row count between "x" and "(", for example "x270(", so that a longer number
      // starting with the same digits does not match. The characters are ASCII, so copying them
      // one by one into a char16_t string is enough.
      const std::string digits = "x" + std::to_string(c.wantHeight) + "(";
      const std::u16string rows(digits.begin(), digits.end());
      EXPECT_NE(text.find(rows), std::u16string::npos);
    }
    EXPECT_EQ(Stat(u"video_received"), 1);
  }
}

// Turns the integer address the frame reports into a pointer. Callers hold the frame in a ComPtr
// for as long as they read through it.
const uint8_t* Bytes(IKFrameInternal* frame, int32_t* size) {
  int64_t address = 0;
  EXPECT_EQ(frame->VideoGetBytes(size, &address), S_OK);
  return reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(address));
}

// Against a brute-force copy of every fx-th 32-bit unit: exactly the
// target's units in each row, nothing in the rows' padding or past the
// picture (the core module's buffers end in zeroed guard bytes).
TEST_F(RenderFrameTest, DecimationCopiesExactlyTheTargetWidth) {
  struct Case {
    eZTCC fcc;
    int32_t width, height, fx;
  } cases[] = {{eZTCC_RGB32, 1001, 7, 5}, {eZTCC_RGB32, 1000, 3, 3}, {eZTCC_ARGB32, 17, 4, 2},
               {eZTCC_r210, 130, 3, 3},   {eZTCC_UYVY, 1002, 5, 2},  {eZTCC_YUY2, 30, 2, 2},
               {eZTCC_YVYU, 14, 3, 2},    {eZTCC_HDYC, 6, 1, 2},     {eZTCC_RGB32, 9, 2, 9}};
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fcc << " " << c.width << " / " << c.fx);
    const K_AV_PROPS source = Props(c.fcc, c.width, c.height);
    std::vector<uint8_t> pixels(static_cast<size_t>(VideoImageBytes(&source.vidProps)));
    // Setting the low bit makes every source byte non-zero. A zero found later in the padding or
    // behind the picture then proves that nothing was copied there.
    for (uint8_t& b : pixels) b = static_cast<uint8_t>(rng() | 1);
    auto frame = MakeFrame(source, &pixels);
    K_AV_PROPS props = source;
    // An audio channel count is put in on purpose: the check further down that it comes back as 0
    // shows that the decimated frame is described as video only.
    props.audProps.nChannels = 2;
    K_TIME time{};
    time.rtStartTime = 1234;
    ComPtr<IKFrameInternal> made = DecimatePictureColumns(frame.Get(), &props, time, c.fx);
    ASSERT_TRUE(made);
    // The width is rounded down and the 4:2:2 units are rounded up, since a last single pixel
    // still needs its four bytes. HDYC of width 6 by 2 is 3 pixels wide and so has 2 units; RGB32
    // of 1001 by 5 has 200 pixels and 200 units.
    const int32_t width = c.width / c.fx;
    const int32_t units =
        c.fcc == eZTCC_RGB32 || c.fcc == eZTCC_ARGB32 || c.fcc == eZTCC_r210 ? width : (width + 1) / 2;
    EXPECT_EQ(props.vidProps.nWidth, width);
    // Rows of the new frame are rounded up to a multiple of 8 bytes: 333 RGB32 pixels take 1332
    // bytes and get a row of 1336. The four bytes left over are the padding that must stay zero.
    EXPECT_EQ(props.vidProps.nRowBytes, (RowBytesOfFourCC(c.fcc, width) + 7) & ~7);
    EXPECT_EQ(props.vidProps.eVideoFormat, eKVF_Custom);
    EXPECT_EQ(props.audProps.nChannels, 0);
    K_AV_PROPS carried{};
    K_TIME carriedTime{};
    made->AVPropsGet(&carried);
    made->TimeGet(&carriedTime);
    // The new props must be both in the caller's struct and on the frame itself, because code that
    // receives just the frame reads them from there.
    EXPECT_EQ(carried.vidProps.nWidth, width);
    EXPECT_EQ(carriedTime.rtStartTime, 1234);

    int32_t size = 0;
    const uint8_t* out = Bytes(made.Get(), &size);
    ASSERT_EQ(size, VideoImageBytes(&props.vidProps));
    const size_t inRow = static_cast<size_t>(source.vidProps.nRowBytes), outRow = props.vidProps.nRowBytes;
    // Output unit u must equal source unit u * fx of the same row. With fx 5, units 0, 1 and 2
    // come from 0, 5 and 10, so the first unit of a row is always kept.
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t u = 0; u < units; ++u)
        ASSERT_EQ(std::memcmp(out + y * outRow + u * 4, &pixels[y * inRow + static_cast<size_t>(u) * c.fx * 4], 4), 0)
            << "row " << y << " unit " << u;
      for (size_t b = static_cast<size_t>(units) * 4; b < outRow; ++b) ASSERT_EQ(out[y * outRow + b], 0) << "row " << y;
    }
    // Reads on beyond the reported size, which is possible because the buffer carries guard bytes
    // there. An overrun of the last row would show up as an odd, non-zero byte.
    for (int b = 0; b < 32; ++b) ASSERT_EQ(out[size + b], 0) << "past the picture";
  }

  // A source shorter than its format.
  K_AV_PROPS small = Props(eZTCC_RGB32, 64, 4);
  auto frame = MakeFrame(small);
  // The props claim 400 rows while the frame holds 4. Trusting the props would read far past the
  // source, so the function has to compare them with the frame's real size and return null.
  K_AV_PROPS tall = small;
  tall.vidProps.nHeight = 400;
  EXPECT_FALSE(DecimatePictureColumns(frame.Get(), &tall, K_TIME{}, 2));
  EXPECT_FALSE(DecimatePictureColumns(nullptr, &small, K_TIME{}, 2));
}

// Every fifth column of a 1001-wide picture is red and the others are not:
// the decimated picture, drawn with point sampling, is red wherever it
// shows. The last row's copy ends inside the new frame (AddressSanitizer
// checks the bytes).
TEST_F(RenderFrameTest, HorizontalDecimationKeepsEveryFxthPixelFromTheFirst) {
  PropsSetInt(settings, u"preview.downscale", 2);
  // With the aspect ignored the picture fills the whole host and there are no black bars, so every
  // pixel of the window can be checked.
  PropsSetString(settings, u"maintain_ar", u"ignore-ar");
  MakePreview(200, 100);
  // The intake's factor is 1001 / 200 = 5 and it keeps columns 0, 5 up to 995, all red. The column
  // after a kept one is green and the rest are blue, so a red window means that the copy neither
  // started late nor stepped wrongly.
  const auto rgb = Rgb(eZTCC_RGB32, 1001, 100, [](int x, int) {
    return x % 5 == 0 ? 0xFF0000u : x % 5 == 1 ? 0x00FF00u : 0x0000FFu;
  });
  auto frame = MakeFrame(Props(eZTCC_RGB32, 1001, 100), &rgb);
  ASSERT_EQ(preview->PreviewRenderFrame(frame.Get(), -1), S_OK);
  ASSERT_TRUE(WaitPresented(1));
  WindowImage image = Last();
  ASSERT_EQ(image.width, 200);
  ASSERT_EQ(image.height, 100);
  for (uint32_t p : image.pixels) ASSERT_EQ(p & 0xFFFFFF, 0xFF0000u);

  // 4:2:2: every second pair of pixels.
  d3d9_test::ResetPresents();
  MakePreview(320, 72);
  const Yuv white{180, 128, 128}, blue{35, 212, 114};
  // The factor is 640 / 320 = 2 in units of pixel pairs, so units 0, 2, 4 and so on are kept. If
  // single pixels were skipped instead, blue pairs would reach the window.
  const auto yuv = Uyvy(640, 72, [&](int u, int) { return u % 2 == 0 ? white : blue; });
  auto pairs = MakeFrame(Props(eZTCC_UYVY, 640, 72), &yuv);
  ASSERT_EQ(preview->PreviewRenderFrame(pairs.Get(), -1), S_OK);
  ASSERT_TRUE(WaitPresented(1));
  image = Last();
  EXPECT_EQ(preview->PictureFormat().nWidth, 320);
  // Counts all wrong pixels but reports the first four, so a broken picture does not flood the
  // log.
  int bad = 0;
  for (uint32_t p : image.pixels)
    if (!Near(p, RgbOf(white), 2) && ++bad < 5) ADD_FAILURE() << std::hex << p;
}

// The formats without whole-pixel 32-bit units, against a brute-force copy
// by their own layouts: every fx-th pixel of 1-, 2- and 3-byte RGB; every
// fx-th pair of v210 pixels at 10 bits; every fx-th pair of luma with its
// chroma sample for planar pictures; every fy-th row of a planar picture
// with the chroma row of its first luma row. Nothing past the picture.
TEST_F(RenderFrameTest, DecimationOfByteFormatsKeepsWholePixels) {
  struct Case {
    eZTCC fcc;
    int32_t width, height, fx, fy;
  } cases[] = {{eZTCC_RGB24, 101, 5, 3, 1}, {eZTCC_RGB24, 20, -4, 2, 1}, {eZTCC_RGB8, 77, 3, 5, 1},
               {eZTCC_RGB565, 31, 4, 2, 1}, {eZTCC_RGB555, 16, 6, 1, 3}, {eZTCC_v210, 100, 3, 2, 1},
               {eZTCC_v210, 48, 2, 3, 1},   {eZTCC_I420, 64, 8, 2, 1},   {eZTCC_YV12, 36, 12, 1, 3},
               {eZTCC_NV12, 40, 8, 2, 1},   {eZTCC_NV12, 20, 16, 1, 4},  {eZTCC_I420, 24, 12, 1, 2}};
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fcc << " " << c.width << "x" << c.height << " / " << c.fx << ", " << c.fy);
    const K_AV_PROPS source = Props(c.fcc, c.width, c.height);
    const K_VID_PROPS& s = source.vidProps;
    std::vector<uint8_t> pixels(static_cast<size_t>(VideoImageBytes(&s)));
    for (uint8_t& b : pixels) b = static_cast<uint8_t>(rng() | 1);
    auto frame = MakeFrame(source, &pixels);
    K_AV_PROPS props = source;
    // In every case one of the two factors is 1, so each call tests a single direction. A row
    // factor above 1 picks the row function; the v210 and RGB24 cases go through the column one.
    ComPtr<IKFrameInternal> made = c.fy > 1 ? DecimatePictureRows(frame.Get(), &props, K_TIME{}, c.fy)
                                            : DecimatePictureColumns(frame.Get(), &props, K_TIME{}, c.fx);
    ASSERT_TRUE(made);
    const K_VID_PROPS& t = props.vidProps;
    ASSERT_EQ(t.nWidth, c.width / c.fx);
    // The sign survives the division: RGB24 with height -4 and fy 1 must still say -4, as its row
    // order has not changed. The loops below use the magnitude.
    ASSERT_EQ(t.nHeight, c.height / c.fy);
    int32_t size = 0;
    const uint8_t* out = Bytes(made.Get(), &size);
    ASSERT_EQ(size, VideoImageBytes(&t));
    for (int b = 0; b < 32; ++b) ASSERT_EQ(out[size + b], 0) << "past the picture";
    const int32_t w = t.nWidth, h = std::abs(t.nHeight);
    const size_t inRow = static_cast<size_t>(s.nRowBytes), outRow = static_cast<size_t>(t.nRowBytes);
    if (IsRgbFourCC(c.fcc)) {
      const int bytes = BitsPerPixelOfFourCC(c.fcc) / 8;
      // Stored rows keep their order, bottom-up or not.
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          ASSERT_EQ(std::memcmp(out + y * outRow + x * bytes,
                                &pixels[static_cast<size_t>(y) * c.fy * inRow + static_cast<size_t>(x) * c.fx * bytes],
                                static_cast<size_t>(bytes)),
                    0)
              << x << "," << y;
    } else if (c.fcc == eZTCC_v210) {
      // Sample i lies in word i / 3 at bit 10 * (i % 3): sample 7 is in word 2, bits 10 to 19. The
      // word is fetched with memcpy because the byte buffer promises no alignment for a uint32_t.
      auto sample = [](const uint8_t* row, int32_t i) {
        uint32_t word;
        std::memcpy(&word, row + (i / 3) * 4, 4);
        return (word >> (10 * (i % 3))) & 0x3FF;
      };
      // Four samples make a pair of pixels, so the pair number is multiplied by fx and the place
      // inside the pair is kept. With fx 2, output sample 5 is pair 1, place 1, and comes from
      // source sample 1 * 2 * 4 + 1 = 9.
      for (int32_t y = 0; y < h; ++y)
        for (int32_t i = 0; i < 2 * w; ++i)  // Cb Y Cr Y of each pair
          ASSERT_EQ(sample(out + y * outRow, i), sample(&pixels[y * inRow], (i / 4) * c.fx * 4 + i % 4)) << i;
    } else {
      // Planes: luma, then Cb and Cr (or CbCr pairs) of half the width and height.
      const bool nv12 = c.fcc == eZTCC_NV12;
      // The chroma starts right behind the luma plane, at row length times height. Input and
      // output have different strides and heights, so each has its own offset.
      const size_t inLuma = inRow * s.nHeight, outLuma = outRow * t.nHeight;
      // Luma is kept in pairs, to stay with the chroma sample the pair shares. With fx 2, output
      // pixels 2 and 3 come from source pixels 4 and 5, not 4 and 6.
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          ASSERT_EQ(out[y * outRow + x], pixels[y * c.fy * inRow + (x / 2) * 2 * c.fx + x % 2]) << x << "," << y;
      // I420 and YV12 need no distinction here, because decimation leaves the order of the planes
      // as it is. NV12 has a single chroma plane whose elements are two bytes wide.
      for (int32_t plane = 0; plane < (nv12 ? 1 : 2); ++plane) {
        const size_t inStep = nv12 ? inRow : inRow / 2, outStep = nv12 ? outRow : outRow / 2;
        const size_t inStart = inLuma + plane * inStep * (s.nHeight / 2);
        const size_t outStart = outLuma + plane * outStep * (h / 2);
        const int32_t e = nv12 ? 2 : 1;
        // Chroma rows step by fy as luma rows do. In YV12 thinned by 3, output chroma row 1
        // belongs to output luma row 2, which is source row 6, and the chroma of that row is row 3
        // = 1 * 3.
        for (int32_t cy = 0; cy < h / 2; ++cy)
          for (int32_t cx = 0; cx < w / 2; ++cx)
            for (int32_t k = 0; k < e; ++k)
              ASSERT_EQ(out[outStart + cy * outStep + cx * e + k],
                        pixels[inStart + cy * c.fy * inStep + cx * c.fx * e + k])
                  << "plane " << plane << " " << cx << "," << cy;
      }
    }
  }
}

// What the window shows after the downscale: kept columns and rows carry
// one colour and the others another, so the window must show only the kept
// colour; the oracle is the same window showing a picture of that colour
// alone (point sampling, the picture made as small as the host). RGB8 and
// 16-bit RGB have no conversion to the window's format, so only their
// bytes are checked above.
TEST_F(RenderFrameTest, DownscaleShowsTheKeptPixelsOfEveryFormat) {
  PropsSetString(settings, u"maintain_ar", u"ignore-ar");
  PropsSetInt(settings, u"preview.downscale", 3);
  struct Case {
    eZTCC fcc;
    int32_t width, height, hostWidth, hostHeight;
  } cases[] = {{eZTCC_RGB24, 96, 48, 24, 16},  {eZTCC_RGB24, 40, 60, 20, 15}, {eZTCC_RGB32, 60, 30, 20, 15},
               {eZTCC_ARGB32, 60, 45, 15, 15}, {eZTCC_UYVY, 64, 36, 32, 18},  {eZTCC_YUY2, 72, 36, 36, 12},
               {eZTCC_YVYU, 64, 32, 32, 16},   {eZTCC_HDYC, 96, 36, 48, 12},  {eZTCC_v210, 96, 36, 48, 12},
               {eZTCC_I420, 64, 48, 32, 12},   {eZTCC_YV12, 64, 32, 32, 16},  {eZTCC_NV12, 128, 36, 64, 12}};
  // Kept: yellow (YUV, so that a chroma order mixed up shows) or red
  // (RGB); other columns blue, other rows dark.
  const Yuv yellow{162, 44, 142}, blue{35, 212, 114}, dark{35, 128, 128};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fcc << " " << c.width << "x" << c.height);
    const bool rgb = IsRgbFourCC(c.fcc);
    const int32_t fx = rgb ? c.width / c.hostWidth : 2, fy = c.height / c.hostHeight;
    // Guards the table itself: the factors must bring the picture to exactly the host's size, so
    // that one kept pixel lands on one window pixel and no scaling can blend or hide a wrong one.
    ASSERT_EQ(c.width / fx, c.hostWidth);
    ASSERT_EQ(c.height / fy, c.hostHeight);
    // Paints the source picture. With uniform set, every pixel has the kept colour, which makes
    // the reference; otherwise that colour is given just to the columns and rows the decimation
    // should keep.
    auto paint = [&](bool uniform) {
      const K_AV_PROPS p = Props(c.fcc, c.width, c.height);
      std::vector<uint8_t> px(static_cast<size_t>(VideoImageBytes(&p.vidProps)) + 64);
      const int32_t rb = p.vidProps.nRowBytes, H = c.height;
      for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
          // 4:2:x keeps pairs of pixels; the chroma follows the column only.
          const int32_t unit = rgb ? x : x / 2;
          // Rows are kept in their stored order (bottom-up for RGB), as a
          // view of every fy-th row keeps them.
          const bool column = uniform || unit % fx == 0, row = uniform || (rgb ? H - 1 - y : y) % fy == 0;
          if (rgb) {
            // The wrong colour tells which direction failed: green means a row that should have
            // been dropped, blue a column. The YUV branch does the same with dark and blue.
            const uint32_t colour = column && row ? 0xFF0000u : column ? 0x00FF00u : 0x0000FFu;
            const int bytes = BitsPerPixelOfFourCC(c.fcc) / 8;
            uint8_t* q = &px[static_cast<size_t>(H - 1 - y) * rb + static_cast<size_t>(x) * bytes];
            const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
            q[0] = static_cast<uint8_t>(b), q[1] = static_cast<uint8_t>(g), q[2] = static_cast<uint8_t>(r);
            if (bytes == 4) q[3] = 0xFF;
            continue;
          }
          const Yuv v = !column ? blue : row ? yellow : dark;
          if (c.fcc == eZTCC_UYVY || c.fcc == eZTCC_HDYC || c.fcc == eZTCC_YUY2 || c.fcc == eZTCC_YVYU) {
            // Byte offsets of Y (the pair's first), Cb and Cr in a pair of pixels.
            const bool lumaFirst = c.fcc == eZTCC_YUY2 || c.fcc == eZTCC_YVYU;
            // In UYVY and HDYC the bytes are Cb, Y, Cr, Y. YUY2 has Y, Cb, Y, Cr and YVYU has Y,
            // Cr, Y, Cb, so those two differ in where the chroma sits. The second luma is two
            // bytes after the first in all four.
            const int32_t luma = lumaFirst ? 0 : 1, cb = c.fcc == eZTCC_YUY2 ? 1 : c.fcc == eZTCC_YVYU ? 3 : 0;
            const int32_t cr = c.fcc == eZTCC_YUY2 ? 3 : c.fcc == eZTCC_YVYU ? 1 : 2;
            uint8_t* q = &px[static_cast<size_t>(y) * rb + static_cast<size_t>(x / 2) * 4];
            q[cb] = static_cast<uint8_t>(v.u), q[cr] = static_cast<uint8_t>(v.v);
            q[luma + (x & 1) * 2] = static_cast<uint8_t>(v.y);
          } else if (c.fcc == eZTCC_v210) {
            // Samples in stored order Cb Y Cr Y; 6 pixels a 16-byte group.
            const int32_t pairIndex = x / 2;
            const int32_t base = pairIndex * 4;
            const int32_t values[2] = {v.u << 2, v.v << 2};
            // Each pixel writes Cb (place 0), Cr (place 2) and its own luma (place 1 or 3). Both
            // pixels of a pair write the same chroma, as the colour depends on the pair and the
            // row. For x = 9 the pair is 4 and the base 16, so its luma is sample 19: word 6, from
            // bit 10.
            for (int32_t k : {0, 2, 1 + (x & 1) * 2}) {
              const int32_t i = base + k, value = k == 0 ? values[0] : k == 2 ? values[1] : v.y << 2;
              uint8_t* word = &px[static_cast<size_t>(y) * rb + static_cast<size_t>(i / 3) * 4];
              uint32_t w;
              std::memcpy(&w, word, 4);
              // Clears the sample's ten bits before setting them. The other two samples in the
              // word belong to other places and may already be written, so the word cannot simply
              // be overwritten.
              w = (w & ~(0x3FFu << (10 * (i % 3)))) | static_cast<uint32_t>(value) << (10 * (i % 3));
              std::memcpy(word, &w, 4);
            }
          } else {
            px[static_cast<size_t>(y) * rb + x] = static_cast<uint8_t>(v.y);
            // A chroma row has the colour of the first of its two luma rows,
            // the row a kept row's chroma is taken from.
            if (y & 1) continue;
            const size_t luma = static_cast<size_t>(rb) * H;
            const size_t cy = static_cast<size_t>(y / 2), cx = static_cast<size_t>(x / 2);
            if (c.fcc == eZTCC_NV12) {
              px[luma + cy * rb + cx * 2] = static_cast<uint8_t>(v.u);
              px[luma + cy * rb + cx * 2 + 1] = static_cast<uint8_t>(v.v);
            } else {
              const size_t plane = static_cast<size_t>(rb / 2) * (H / 2);
              // I420 stores Cb first and YV12 stores Cr first, so the two plane offsets trade
              // places. The yellow has Cb 44 and Cr 142; mixing the planes up would change the
              // colour visibly.
              const size_t first = c.fcc == eZTCC_I420 ? 0 : plane, second = c.fcc == eZTCC_I420 ? plane : 0;
              px[luma + first + cy * (rb / 2) + cx] = static_cast<uint8_t>(v.u);
              px[luma + second + cy * (rb / 2) + cx] = static_cast<uint8_t>(v.v);
            }
          }
        }
      return px;
    };
    // Renders one picture through a new preview and returns what the window shows. The size checks
    // prove that the intake itself shrank the picture to the host, so a pass cannot come from the
    // device scaling a full-size picture.
    auto show = [&](const std::vector<uint8_t>& px) {
      d3d9_test::ResetPresents();
      MakePreview(c.hostWidth, c.hostHeight);
      auto frame = MakeFrame(Props(c.fcc, c.width, c.height), &px);
      EXPECT_EQ(preview->PreviewRenderFrame(frame.Get(), -1), S_OK);
      EXPECT_TRUE(WaitPresented(1));
      EXPECT_EQ(preview->PictureFormat().nWidth, c.hostWidth);
      EXPECT_EQ(std::abs(preview->PictureFormat().nHeight), c.hostHeight);
      return Last();
    };
    const WindowImage want = show(paint(true));
    const WindowImage got = show(paint(false));
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    // Without pixels the comparison loops below would have nothing to compare and would pass.
    ASSERT_FALSE(want.pixels.empty());
    int bad = 0;
    // Both pictures took the same route through intake and device, so any rounding of the colour
    // conversion is equal in both and an exact match can be asked for.
    for (size_t i = 0; i < got.pixels.size(); ++i)
      if ((got.pixels[i] & 0xFFFFFF) != (want.pixels[i] & 0xFFFFFF) && ++bad < 4)
        ADD_FAILURE() << "pixel " << i << ": " << std::hex << got.pixels[i] << " want " << want.pixels[i];
    // The oracle itself shows the kept colour.
    const uint32_t kept = rgb ? 0xFF0000u : RgbOf(yellow);
    // The reference is checked too, since two equally wrong pictures would agree with each other.
    // RGB must match exactly; YUV may be off by 2 a channel from rounding in the conversion.
    int off = 0;
    for (size_t i = 0; i < want.pixels.size(); ++i)
      if (!Near(want.pixels[i], kept, rgb ? 0 : 2) && ++off < 4)
        ADD_FAILURE() << "oracle pixel " << i << ": " << std::hex << want.pixels[i] << " want " << kept;
  }
}

// ------------------------------------------------------------------- fields

struct FieldCase {
  const char* name;
  int32_t skipFields;
  bool deinterlace;
  int32_t flags;
  int32_t wantHeight;    // of the shown picture
  bool wantSecondField;  // its colour is the second field's
  bool wantInterlaced;
};

TEST_F(RenderFrameTest, FieldReduction) {
  const Yuv first{180, 128, 128}, second{84, 184, 198};
  // Field 1 in time holds the even rows of a first-field-first picture.
  const auto pixels = Uyvy(64, 36, [&](int, int y) { return y % 2 == 0 ? first : second; });
  // A single field has half the rows, 18 of 36, and is progressive. With the second field chosen,
  // the rows 1, 3, 5 and so on are shown. The last case keeps all rows but must be labelled
  // progressive, as nobody is going to deinterlace it.
  const FieldCase cases[] = {
      {"whole", 0, true, eKFF_None, 36, false, true},
      {"skip 1 shows the second field", 1, true, eKFF_None, 18, true, false},
      {"paused", 0, true, eKFF_Pause, 18, true, false},
      {"repeated", 0, true, eKFF_Dup, 18, true, false},
      {"not deinterlaced: one progressive picture", 0, false, eKFF_None, 36, false, false},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    PropsSetInt(settings, u"preview.skip_fields", c.skipFields);
    PropsSetBool(settings, u"deinterlace", c.deinterlace);
    PropsSetString(settings, u"maintain_ar", u"ignore-ar");
    d3d9_test::ResetPresents();
    MakePreview();
    // Three frames rather than one, because skip_fields 1 must drop a field of every frame and no
    // frame as a whole: all three calls return S_OK and all three are presented.
    for (int i = 0; i < 3; ++i) {
      auto frame = MakeFrame(Props(eZTCC_UYVY, 64, 36, eKI_Field1First), &pixels, c.flags);
      EXPECT_EQ(preview->PreviewRenderFrame(frame.Get(), -1), S_OK) << "frame " << i;
    }
    ASSERT_TRUE(WaitPresented(3));
    const K_VID_PROPS shown = preview->PictureFormat();
    EXPECT_EQ(std::abs(shown.nHeight), c.wantHeight);
    EXPECT_EQ(VideoFieldOrder(&shown) != 0, c.wantInterlaced);
    EXPECT_EQ(Stat(u"video_skip"), -1) << "nothing skipped";
    if (c.wantHeight == 18) {
      const WindowImage image = Last();
      ASSERT_FALSE(image.pixels.empty());
      // The middle of the 128 x 96 window: 12288 / 2 + 64 is row 48, column 64. Starting from half
      // the pixel count alone would land on the left edge.
      const uint32_t centre = image.pixels[image.pixels.size() / 2 + image.width / 2];
      EXPECT_TRUE(Near(centre, RgbOf(c.wantSecondField ? second : first), 2)) << std::hex << centre;
    }
  }
}

// ------------------------------------------------------------- skip and drop

TEST_F(RenderFrameTest, SkipFieldsShowsEveryThirdFrameAndBreaksOutOfTurn) {
  PropsSetInt(settings, u"preview.skip_fields", 2);
  MakePreview();
  // With 2 skipped after each shown, frames 0, 3 and 6 have their turn. Frame 4 carries the break
  // and is shown as well, but does not restart the count: frame 5 is skipped and frame 6 is still
  // in turn. That leaves 1, 2 and 5 as the three skips and four rendered frames.
  const HRESULT want[] = {S_OK, S_FALSE, S_FALSE, S_OK, S_OK, S_FALSE, S_OK};
  for (int i = 0; i < 7; ++i) {
    auto frame = MakeFrame(Props(eZTCC_UYVY, 64, 36), nullptr, i == 4 ? eKFF_Break : eKFF_None);
    EXPECT_EQ(preview->PreviewRenderFrame(frame.Get(), -1), want[i]) << "frame " << i;
  }
  EXPECT_EQ(Stat(u"video_skip"), 3);
  EXPECT_EQ(Stat(u"video_received"), 7);
  // The counter moves for skipped frames too.
  EXPECT_EQ(preview->FrameCounter().load(), 7u);
  EXPECT_TRUE(WaitRendered(4));
}

struct SkipCase {
  const char* name;
  bool disabled;
  int hostHeight;
  bool minimiseHost;
  bool minimiseHostParent;
};

// A skipped frame still counts as received and as skipped, and the call returns S_FALSE without
// giving the frame to the render thread.
TEST_F(RenderFrameTest, FramesAreSkippedWhileNothingCanBeSeen) {
  const SkipCase cases[] = {
      {"disabled", true, 96, false, false},
      {"host without height", false, 0, false, false},
      {"host minimised", false, 96, true, false},
      {"host's parent minimised", false, 96, false, true},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (XMLNodePtr stat = FindChildByPath(settings, u"stat", false)) stat->AttributesRemoveAll();
    MakePreview(128, c.hostHeight, c.minimiseHostParent);
    int64_t shown = 0;
    // The minimised cases first show one frame, so that the hiding begins with a preview already
    // running. The other two cases never show anything, which is why their counts start from 0.
    if (c.minimiseHost || c.minimiseHostParent) {
      // The preview window exists inside the host first.
      auto first = MakeFrame(Props(eZTCC_UYVY, 64, 36));
      ASSERT_EQ(preview->PreviewRenderFrame(first.Get(), -1), S_OK);
      ASSERT_TRUE(WaitRendered(1));
      shown = 1;
      // MakePreview was told to put the host inside an outer window for the parent case, so
      // GetParent finds that window.
      const HWND minimised = c.minimiseHost ? host : GetParent(host);
      ASSERT_TRUE(null_window::InjectMinimise(minimised, true));
    }
    if (c.disabled) preview->PreviewShowVideo(true, false);
    for (int i = 0; i < 3; ++i) {
      auto frame = MakeFrame(Props(eZTCC_UYVY, 64, 36));
      EXPECT_EQ(preview->PreviewRenderFrame(frame.Get(), -1), S_FALSE);
    }
    EXPECT_EQ(Stat(u"video_skip"), 3);
    EXPECT_EQ(Stat(u"video_received"), shown + 3);
    EXPECT_EQ(preview->FrameCounter().load(), static_cast<uint32_t>(shown + 3));
    // Nothing signals that a frame was not drawn, so the render thread gets a moment in which a
    // wrongly queued frame would raise the counter checked next.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Stat(u"video_rendered"), shown == 0 ? -1 : shown);
  }
}

// The window's own invisibility does not count as hidden, while that of any window above it does;
// being minimised counts at every level. Each case builds a new chain of three windows.
TEST_F(RenderFrameTest, HiddenMeansMinimisedOrAnAncestorMinimisedOrInvisible) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"hidden-test";
  RegisterClassExW(&wc);
  struct Case {
    const char* name;
    int minimise;  // 0 none, 1 the window, 2 its parent, 3 the top
    int hide;      // the same numbering
    bool want;
  } cases[] = {
      {"shown", 0, 0, false},           {"own window minimised", 1, 0, true}, {"own window invisible", 0, 1, false},
      {"parent invisible", 0, 2, true}, {"parent minimised", 2, 0, true},     {"top minimised", 3, 0, true},
      {"top invisible", 0, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND top = CreateWindowExW(0, u"hidden-test", nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                                     nullptr, nullptr, nullptr, nullptr);
    const HWND parent = CreateWindowExW(0, u"hidden-test", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, nullptr,
                                        nullptr, nullptr);
    const HWND window = CreateWindowExW(0, u"hidden-test", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, parent,
                                        nullptr, nullptr, nullptr);
    ASSERT_TRUE(top && parent && window);
    // The first entry is a filler, so that the numbers in the table, 1 to 3, are direct indices.
    const HWND chain[] = {nullptr, window, parent, top};
    if (c.minimise) {
      ASSERT_TRUE(null_window::InjectMinimise(chain[c.minimise], true));
    }
    if (c.hide) ShowWindow(chain[c.hide], SW_HIDE);
    EXPECT_EQ(IsWindowHidden(window), c.want);
    // Destroying the top window destroys its two descendants, so no state passes to the next case.
    DestroyWindow(top);
  }
  EXPECT_FALSE(IsWindowHidden(nullptr));
}

// One frame is being drawn slowly and two wait: the queue holds producers.
class RenderFrameDropTest : public RenderFrameTest {
 protected:
  // Brings the queue to its full state. The first frame must have left the queue and reached the
  // slow present before the next two are handed in; otherwise the render thread could still take
  // one of them and the size would not be 2. The state lasts no longer than the present delay, so
  // whatever a test checks against a full queue has to happen within presentDelayMs. It expects a
  // rendered count of exactly 1 and so is meant for one call per test.
  void FillQueue(int presentDelayMs) {
    d3d9_test::Faults f;
    f.presentDelayMs = presentDelayMs;
    d3d9_test::SetFaults(f);
    MakePreview();
    frame = MakeFrame(Props(eZTCC_UYVY, 64, 36));
    ASSERT_EQ(preview->PreviewRenderFrame(frame.Get(), -1), S_OK);
    ASSERT_TRUE(Eventually([&] { return preview->Queue().Size() == 0 && Stat(u"video_rendered") == 1; }));
    ASSERT_EQ(preview->PreviewRenderFrame(frame.Get(), -1), S_OK);
    ASSERT_EQ(preview->PreviewRenderFrame(frame.Get(), -1), S_OK);
    ASSERT_EQ(preview->Queue().Size(), 2u);
  }
  ComPtr<IKFrameInternal> frame;
};

struct DropCase {
  const char* name;
  // The second argument of PreviewRenderFrame: 0 asks not to wait and 1 asks to wait. With -1 the
  // call has no wish of its own, and the frame's locked mark or the setting decides.
  int32_t drop;
  bool locked;
  bool dropSetting;
};

TEST_F(RenderFrameDropTest, WithTheDropFlagAFullQueueDropsAtOnce) {
  FillQueue(1500);
  const DropCase cases[] = {
      {"caller asks not to wait", 0, false, false},
      {"locked frame", -1, true, false},
      {"preview.drop_frames", -1, false, true},
  };
  int32_t drops = 0;
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Written in every case, also when false, because the settings node is shared by the cases and
    // each is meant to have one reason to drop.
    PropsSetBool(settings, u"preview.drop_frames", c.dropSetting);
    K_AV_PROPS p = Props(eZTCC_UYVY, 64, 36);
    p.bLocked = c.locked ? 1 : 0;
    auto f = MakeFrame(p);
    EXPECT_EQ(preview->PreviewRenderFrame(f.Get(), c.drop), S_FALSE);
    EXPECT_EQ(Stat(u"video_drop"), ++drops);
    EXPECT_TRUE(preview->DropFrames().load());
    XMLNodePtr stat = FindChildByPath(settings, u"stat", false);
    // The default given is the opposite of what is expected, so a missing attribute fails the
    // check instead of passing it.
    EXPECT_FALSE(PropsGetBool(stat, u"video_master", true));
  }
  // A dropped frame is the new one: the two that were waiting keep their places.
  EXPECT_EQ(preview->Queue().Size(), 2u);
}

TEST_F(RenderFrameDropTest, WithoutTheDropFlagTheCallerWaitsForTheRenderThread) {
  FillQueue(1000);
  // The caller's 1 overrides the setting: it waits.
  PropsSetBool(settings, u"preview.drop_frames", true);
  // Set by the waiting thread after its call returns, which lets the test see that the call is
  // still held without blocking on the future.
  std::atomic<bool> done{false};
  auto waiting = std::async(std::launch::async, [&] {
    const HRESULT hr = preview->PreviewRenderFrame(frame.Get(), 1);
    done.store(true);
    return hr;
  });
  // 50 ms is far less than the 1000 ms the render thread is held in its present, so the queue is
  // still full when the flag is read. The caller is released once the thread comes back and takes
  // a frame.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load()) << "held while two frames wait";
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(waiting.get(), S_OK);
  EXPECT_FALSE(preview->DropFrames().load());
  EXPECT_TRUE(PropsGetBool(FindChildByPath(settings, u"stat", false), u"video_master", false));
  EXPECT_EQ(Stat(u"video_drop"), -1);
}

TEST_F(RenderFrameDropTest, WithoutARunningRenderThreadTheFrameIsDroppedNotWaitedFor) {
  FillQueue(1500);
  // The render thread is asked to stop while it draws: it ends without
  // taking the two queued frames, so nobody would make room.
  EXPECT_EQ(StopThread(&preview->RenderThread(), 10, false, false), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
  auto waiting = std::async(std::launch::async, [&] { return preview->PreviewRenderFrame(frame.Get(), 1); });
  const bool returned = waiting.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // A producer that is still stuck is released by emptying the queue. The future of std::async
  // waits for its thread when it is destroyed, so without this a failure would hang the whole
  // program instead of being reported.
  if (!returned) preview->Queue().Clear();
  ASSERT_TRUE(returned) << "the producer waited for a queue nobody empties";
  // The caller asked to wait with 1, yet gets S_FALSE and a counted drop: waiting makes sense only
  // while a render thread is there to make room.
  EXPECT_EQ(waiting.get(), S_FALSE);
  EXPECT_EQ(Stat(u"video_drop"), 1);
}

TEST_F(RenderFrameTest, BadCallsChangeNothing) {
  MakePreview();
  // The null check comes before any counting, so not even the received count is written.
  EXPECT_EQ(preview->PreviewRenderFrame(nullptr, -1), E_POINTER);
  EXPECT_EQ(Stat(u"video_received"), -1);
  // Without a root node there is no "stat" node to count in.
  D3DPreviewEx2 bare(nullptr);
  auto frame = MakeFrame(Props(eZTCC_UYVY, 64, 36));
  EXPECT_EQ(bare.PreviewRenderFrame(frame.Get(), -1), E_UNEXPECTED);
  EXPECT_EQ(bare.Queue().Size(), 0u);
  EXPECT_EQ(WorkerThreadState(&bare.RenderThread()), 0);
}

// --------------------------------------------------------- display format

TEST_F(RenderFrameTest, PicturesAreUploadedInAFormatTheWindowTakes) {
  struct Case {
    eZTCC fcc;
    eZTCC want;
    bool relabelled;  // the frame as handed in now says UYVY
  } cases[] = {
      {eZTCC_YUY2, eZTCC_YUY2, false},   {eZTCC_HDYC, eZTCC_UYVY, true},    {eZTCC_UYVY, eZTCC_UYVY, false},
      {eZTCC_YVYU, eZTCC_UYVY, false},   {eZTCC_v210, eZTCC_UYVY, false},   {eZTCC_I420, eZTCC_UYVY, false},
      {eZTCC_RGB24, eZTCC_RGB32, false}, {eZTCC_RGB32, eZTCC_RGB32, false}, {eZTCC_ARGB32, eZTCC_ARGB32, false}};
  // One preview serves all cases and the presents are not reset, so the count to wait for grows by
  // one with each case. Formats therefore change from frame to frame under a running device.
  MakePreview();
  uint64_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fcc);
    auto frame = MakeFrame(Props(c.fcc, 64, 36));
    ASSERT_TRUE(frame);
    ASSERT_EQ(preview->PreviewRenderFrame(frame.Get(), -1), S_OK);
    ASSERT_TRUE(WaitPresented(++n));
    EXPECT_EQ(preview->PictureFormat().fccType, c.want);
    // HDYC has the byte order of UYVY, so the intake renames it on the caller's own frame and no
    // pixels are converted. For the formats that are converted, the frame handed in must keep its
    // format.
    K_AV_PROPS after{};
    frame->AVPropsGet(&after);
    EXPECT_EQ(after.vidProps.fccType, c.relabelled ? eZTCC_UYVY : c.fcc);
  }
}

// A picture of colour top in its upper half and bottom in its lower half,
// in v210 (six pixels in four little-endian words, samples Cb Y Cr Y ... at
// 10 bits) or a planar format (laid out by the plane map).
std::vector<uint8_t> TwoColours(eZTCC fcc, int32_t width, int32_t height, Yuv top, Yuv bottom) {
  const K_AV_PROPS props = Props(fcc, width, height);
  std::vector<uint8_t> pixels(static_cast<size_t>(VideoImageBytes(&props.vidProps)));
  auto colourOf = [&](int y) { return y < height / 2 ? top : bottom; };
  if (fcc == eZTCC_v210) {
    const size_t row = static_cast<size_t>(props.vidProps.nRowBytes);
    for (int y = 0; y < height; ++y) {
      const Yuv c = colourOf(y);
      // The 8-bit values are shifted left by 2 to the 10-bit range, so 128 becomes 512. The four
      // entries are the repeating order of samples in a row.
      const uint32_t sample[4] = {static_cast<uint32_t>(c.u) << 2, static_cast<uint32_t>(c.y) << 2,
                                  static_cast<uint32_t>(c.v) << 2, static_cast<uint32_t>(c.y) << 2};
      for (size_t w = 0; w < row / 4; ++w) {
        uint32_t word = 0;
        // Word w holds samples 3w to 3w + 2 of that repeating order: word 0 is Cb Y Cr and word 1
        // is Y Cb Y. The pattern comes round again after four words, and it is carried through the
        // whole row length.
        for (size_t k = 0; k < 3; ++k) word |= sample[(w * 3 + k) % 4] << (10 * k);
        std::memcpy(&pixels[y * row + w * 4], &word, 4);
      }
    }
    return pixels;
  }
  PicturePlanes planes{};
  EXPECT_TRUE(PlanarPlanesOf(pixels.data(), props.vidProps, &planes));
  for (int32_t i = 0; i < planes.count; ++i) {
    const PicturePlane& p = planes.planes[i];
    for (int32_t y = 0; y < p.height; ++y)
      for (int32_t x = 0; x < p.width; ++x) {
        // A chroma row is coloured by the first luma row it covers. With 48 rows and half-height
        // chroma, chroma row 12 stands for luma row 24, the first of the lower half, so the change
        // of colour falls on the same line in all planes.
        const Yuv c = colourOf(i == 0 ? y : y << planes.yShift);
        uint8_t* e = p.data + p.step * y + x * p.elementBytes;
        if (i == 0) {
          e[0] = static_cast<uint8_t>(c.y);
        } else if (p.elementBytes == 2) {
          e[0] = static_cast<uint8_t>(c.u);
          e[1] = static_cast<uint8_t>(c.v);
        } else {
          // Plane 1 is Cb and plane 2 is Cr, except for YV12 where they are the other way round.
          // The comparison covers all four combinations: for YV12, plane 1 gives false and takes
          // v, and plane 2 gives true and takes u.
          e[0] = static_cast<uint8_t>((i == 1) == (fcc != eZTCC_YV12) ? c.u : c.v);
        }
      }
  }
  return pixels;
}

// A device that cannot take YUV surfaces uploads RGB32. Once it is open, a
// picture the intake converts goes straight into RGB32 and the upload only
// copies it; a picture the intake keeps is converted by the upload. Either
// way one conversion, and the picture's halves keep their colours and place
// (against the BT.601 equations). A device with YUV surfaces keeps UYVY.
TEST_F(RenderFrameTest, EveryPictureIsConvertedAtMostOnce) {
  struct Case {
    eZTCC fcc;
    bool yuvDevice;
    // The format the preview holds after the intake. If it differs from the source format, the
    // intake has made the conversion.
    eZTCC wantQueued;
    int wantConversions;
  } cases[] = {
      {eZTCC_v210, false, eZTCC_RGB32, 1},  {eZTCC_I420, false, eZTCC_RGB32, 1},  {eZTCC_NV12, false, eZTCC_RGB32, 1},
      {eZTCC_YV12, false, eZTCC_RGB32, 1},  {eZTCC_UYVY, false, eZTCC_UYVY, 1},   {eZTCC_YUY2, false, eZTCC_YUY2, 1},
      {eZTCC_RGB24, false, eZTCC_RGB32, 1}, {eZTCC_RGB32, false, eZTCC_RGB32, 0}, {eZTCC_v210, true, eZTCC_UYVY, 1},
      {eZTCC_I420, true, eZTCC_UYVY, 1},    {eZTCC_UYVY, true, eZTCC_UYVY, 0}};
  PropsSetString(settings, u"maintain_ar", u"ignore-ar");
  // These two bars lie far apart in both chroma values (156, 44 and 100, 212), so swapped halves
  // as well as swapped Cb and Cr show up as a wrong colour.
  const Yuv top = kBars[2], bottom = kBars[5];
  constexpr int32_t kWidth = 96, kHeight = 48;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fcc << (c.yuvDevice ? " on a YUV device" : " on an RGB device"));
    // The faults must be in place before the preview gets its first frame, since that frame opens
    // the device and its abilities are learned then.
    d3d9_test::Faults f;
    f.noYuvConversion = !c.yuvDevice;
    d3d9_test::SetFaults(f);
    MakePreview(kWidth, kHeight);
    // The first frame opens the device; the intake learns its formats from it.
    auto opener = MakeFrame(Props(eZTCC_RGB32, kWidth, kHeight));
    ASSERT_EQ(preview->PreviewRenderFrame(opener.Get(), -1), S_OK);
    ASSERT_TRUE(WaitPresented(1));
    // Taken after the opening frame has been presented, so that the difference measured later
    // belongs to the tested frame alone.
    const int64_t before = preview->UploadConversions();

    std::vector<uint8_t> pixels;
    if (c.fcc == eZTCC_UYVY || c.fcc == eZTCC_YUY2) {
      pixels = Uyvy(kWidth, kHeight, [&](int, int y) { return y < kHeight / 2 ? top : bottom; });
      // Swapping the two bytes of every 16-bit half turns Cb Y Cr Y into Y Cb Y Cr, which is YUY2.
      if (c.fcc == eZTCC_YUY2)
        for (size_t i = 0; i + 1 < pixels.size(); i += 2) std::swap(pixels[i], pixels[i + 1]);
    } else if (IsRgbFourCC(c.fcc)) {
      pixels = Rgb(c.fcc, kWidth, kHeight, [&](int, int y) { return RgbOf(y < kHeight / 2 ? top : bottom); });
    } else {
      pixels = TwoColours(c.fcc, kWidth, kHeight, top, bottom);
    }
    auto frame = MakeFrame(Props(c.fcc, kWidth, kHeight), &pixels);
    ASSERT_TRUE(frame);
    ASSERT_EQ(preview->PreviewRenderFrame(frame.Get(), -1), S_OK);
    ASSERT_TRUE(WaitRendered(2));
    ASSERT_TRUE(WaitPresented(2));

    const eZTCC queued = preview->PictureFormat().fccType;
    EXPECT_EQ(queued, c.wantQueued);
    // The intake's conversion is inferred from the change of format, the upload's is counted by
    // the preview. On the RGB device v210 gives 1 + 0, UYVY 0 + 1 and RGB32 0 + 0; a sum of 2
    // would mean a detour through a second format.
    const int intake = queued != c.fcc ? 1 : 0;
    const int64_t upload = preview->UploadConversions() - before;
    EXPECT_EQ(intake + upload, c.wantConversions) << "intake " << intake << ", upload " << upload;

    const WindowImage image = Last();
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    int bad = 0;
    // Rows 12 and 36 are the middles of the two halves, well away from the line where the colours
    // meet.
    for (int y : {kHeight / 4, 3 * kHeight / 4})
      for (int x = 0; x < image.width && bad < 5; ++x) {
        const uint32_t got = image.pixels[static_cast<size_t>(y) * image.width + x] & 0xFFFFFF;
        const uint32_t want = RgbOf(y < kHeight / 2 ? top : bottom);
        if (!Near(got, want, 3)) ++bad, ADD_FAILURE() << x << "," << y << " = " << std::hex << got << " not " << want;
      }
    // Ends this case's device before the next case changes the global faults.
    preview.reset();
  }
}

// Colour bars of RGB24 (converted) and UYVY (queued as they are), 16:9 in
// a 128 x 96 host: letter-boxed between rows 12 and 84.
TEST_F(RenderFrameTest, ColourBarsAreLetterBoxedInTheHost) {
  constexpr int kW = 64, kH = 36;
  // Eight bars over 64 pixels are 8 pixels each, which is four units of two pixels in UYVY and x /
  // 8 in RGB. The window is twice as wide, so a bar covers 16 pixels there.
  const auto uyvy = Uyvy(kW, kH, [](int u, int) { return kBars[u / 4]; });
  const auto rgb = Rgb(eZTCC_RGB24, kW, kH, [](int x, int) { return RgbOf(kBars[x / 8]); });
  struct Case {
    eZTCC fcc;
    const std::vector<uint8_t>* pixels;
    int tolerance;
  } cases[] = {{eZTCC_UYVY, &uyvy, 1}, {eZTCC_RGB24, &rgb, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fcc);
    d3d9_test::ResetPresents();
    MakePreview();
    auto frame = MakeFrame(Props(c.fcc, kW, kH), c.pixels);
    ASSERT_EQ(preview->PreviewRenderFrame(frame.Get(), -1), S_OK);
    ASSERT_TRUE(WaitPresented(1));
    const WindowImage image = Last();
    ASSERT_EQ(image.width, 128);
    ASSERT_EQ(image.height, 96);
    int bad = 0;
    for (int y = 0; y < 96 && bad < 5; ++y)
      for (int x = 0; x < 128 && bad < 5; ++x) {
        const uint32_t got = image.pixels[static_cast<size_t>(y) * 128 + x] & 0xFFFFFF;
        // The picture is 128 wide and so 128 * 9 / 16 = 72 high, which leaves (96 - 72) / 2 = 12
        // rows above and below. Those rows must be pure black.
        if (y < 12 || y >= 84) {
          if (got != 0) ++bad, ADD_FAILURE() << "bar pixel " << x << "," << y << " = " << std::hex << got;
          continue;
        }
        // Pixel centres at the bars' edges could go either way.
        if (x % 16 == 0 || x % 16 == 15) continue;
        const uint32_t want = RgbOf(kBars[x / 16]);
        if (!Near(got, want, c.tolerance))
          ++bad, ADD_FAILURE() << "pixel " << x << "," << y << " = " << std::hex << got << ", want " << want;
      }
  }
}

// Pictures without an aspect keep their shape (their format's where it has
// one: 4:3 for PAL) when the intake thins their rows for a small host.
TEST_F(RenderFrameTest, PicturesWithoutAspectKeepTheirShape) {
  struct Case {
    const char* name;
    int32_t width, height;
    eKInterlace interlace;
    int hostWidth, hostHeight;
    int32_t downscale;
    double aspect;  // of the picture shown
  } const cases[] = {
      {"HD rows thinned", 1920, 1080, eKI_Field1First, 480, 270, 1, 16.0 / 9.0},
      {"PAL rows thinned", 720, 576, eKI_Field1First, 720, 144, 1, 4.0 / 3.0},
      {"PAL as it is", 720, 576, eKI_Progressive, 720, 144, 0, 4.0 / 3.0},
      {"custom rows thinned", 640, 360, eKI_Progressive, 640, 120, 1, 16.0 / 9.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PropsSetInt(settings, u"preview.downscale", c.downscale);
    MakePreview(c.hostWidth, c.hostHeight);
    K_AV_PROPS props = Props(eZTCC_UYVY, c.width, c.height, c.interlace);
    // Takes out the 16:9 that Props sets, so the shape has to come from the format or from the
    // size before thinning. PAL thinned by 4 is 720 x 144; judged by those numbers it would be
    // shown as 5:1 and not 4:3.
    props.vidProps.nAspectX = props.vidProps.nAspectY = 0;
    const auto grey = Uyvy(c.width, c.height, [](int, int) { return kBars[0]; });
    auto frame = MakeFrame(props, &grey);
    ASSERT_EQ(preview->PreviewRenderFrame(frame.Get(), -1), S_OK);
    ASSERT_TRUE(WaitPresented(1));
    K_AV_PROPS after{};
    frame->AVPropsGet(&after);
    // The aspect is worked out for the picture shown and must not be written back to the frame
    // that was passed in.
    EXPECT_EQ(after.vidProps.nAspectX, 0) << "the host's frame keeps its own props";
    const WindowImage image = Last();
    ASSERT_EQ(image.width, c.hostWidth);
    ASSERT_EQ(image.height, c.hostHeight);
    // Letter-boxed or pillar-boxed to the picture's shape; edge pixels may go either way.
    const double windowAspect = static_cast<double>(c.hostWidth) / c.hostHeight;
    // Fits the picture into the window: a window wider than the picture limits the height, a
    // narrower one the width. For PAL in 720 x 144 the window's 5.0 exceeds 1.33, so the picture
    // is 144 * 4 / 3 = 192 wide with 264 black columns on either side.
    const double shownWidth = windowAspect > c.aspect ? c.hostHeight * c.aspect : c.hostWidth;
    const double shownHeight = windowAspect > c.aspect ? c.hostHeight : c.hostWidth / c.aspect;
    const double left = (c.hostWidth - shownWidth) / 2, top = (c.hostHeight - shownHeight) / 2;
    int bad = 0;
    for (int y = 0; y < image.height && bad < 5; ++y)
      for (int x = 0; x < image.width && bad < 5; ++x) {
        // Leaves a margin of a pixel on both sides of each border. Pixels in that strip are
        // neither inside nor outside and are not checked, because the computed border can fall
        // between pixels, as with 213.3 columns for the 640 x 360 case.
        const bool inside = x >= left + 1 && x < left + shownWidth - 1 && y >= top + 1 && y < top + shownHeight - 1;
        const bool outside = x < left - 1 || x >= left + shownWidth + 1 || y < top - 1 || y >= top + shownHeight + 1;
        const uint32_t got = image.pixels[static_cast<size_t>(y) * image.width + x] & 0xFFFFFF;
        if (inside && !Near(got, RgbOf(kBars[0]), 2))
          ++bad, ADD_FAILURE() << "picture pixel " << x << "," << y << " = " << std::hex << got;
        if (outside && got != 0) ++bad, ADD_FAILURE() << "bar pixel " << x << "," << y << " = " << std::hex << got;
      }
    preview.reset();
  }
}

}  // namespace
