// Every line the window presents of pictures of odd sizes, in every format
// the intake takes: each display row (interlaced) or column (odd widths)
// carries a grey (or a colour) of its own, and every presented line is read
// back from the memory presenter of the software Direct3D 9 (a window of the
// picture's size, aspect ignored, point filtering).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/media/video_format.h"
#include "core/props/props_typed.h"
#include "device_stand_ins/d3d9/d3d9_testing.h"
#include "platform/com/class_table.h"
#include "platform/window/window_testing.h"
#include "preview/d3d_preview.h"
#include "support/core_module_fixture.h"
#include "support/props_test_nodes.h"

namespace {

using namespace XMLParse;

template <class Fn>
bool Eventually(Fn fn, int ms = 20000) {
  for (int i = 0; i < ms; ++i) {
    if (fn()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return fn();
}

// The grey a studio-range luma shows as (BT.601, chroma 128).
uint32_t GreyOf(int luma) {
  const int g = static_cast<int>(std::lround(std::min(255.0, std::max(0.0, 1.164383 * (luma - 16)))));
  return static_cast<uint32_t>(g << 16 | g << 8 | g);
}

bool Near(uint32_t got, uint32_t want, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

std::string Name(eZTCC fcc) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((static_cast<uint32_t>(fcc) >> (8 * i)) & 0xFF);
  return s;
}

K_AV_PROPS Props(eZTCC fcc, int32_t width, int32_t height, eKInterlace interlace) {
  K_AV_PROPS p{};
  p.vidProps.eVideoFormat = eKVF_Custom;
  p.vidProps.fccType = fcc;
  p.vidProps.nWidth = width;
  p.vidProps.nHeight = height;
  p.vidProps.nRowBytes = RowBytesOfFourCC(fcc, width);
  p.vidProps.eInterlace = interlace;
  p.vidProps.nAspectX = 16;
  p.vidProps.nAspectY = 9;
  p.vidProps.dblRate = 25.0;
  return p;
}

// A grey picture whose pixel at column x of display row y has the luma
// lumaAt(x, y), chroma 128 (RGB: that luma's grey), laid out by hand from
// the format's own rules: packed 4:2:2 pairs, v210 groups of six pixels,
// 4:2:0 planes (all chroma 128), RGB of either row order.
template <class F>
std::vector<uint8_t> GreyPicture(const K_VID_PROPS& p, F lumaAt) {
  const eZTCC fcc = p.fccType;
  const int32_t w = p.nWidth, h = std::abs(p.nHeight);
  const size_t row = static_cast<size_t>(p.nRowBytes);
  std::vector<uint8_t> px(static_cast<size_t>(VideoImageBytes(&p)), 128);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int luma = lumaAt(x, y);
      if (fcc == eZTCC_UYVY || fcc == eZTCC_HDYC || fcc == eZTCC_YUY2 || fcc == eZTCC_YVYU) {
        uint8_t* pair = &px[y * row + static_cast<size_t>(x / 2) * 4];
        const int first = fcc == eZTCC_UYVY || fcc == eZTCC_HDYC ? 1 : 0;
        pair[first + (x & 1) * 2] = static_cast<uint8_t>(luma);
        // The unpaired last pixel's partner is black: shown, it would show.
        if (x + 1 == w && !(x & 1)) pair[first + 2] = 16;
      } else if (fcc == eZTCC_v210) {
        // Samples Cb Y Cr Y per pair of pixels, three to a 32-bit word.
        uint8_t* line = &px[y * row];
        auto put = [&](int32_t i, int value) {
          uint32_t word;
          std::memcpy(&word, line + static_cast<size_t>(i / 3) * 4, 4);
          word = (word & ~(0x3FFu << (10 * (i % 3)))) | static_cast<uint32_t>(value) << (10 * (i % 3));
          std::memcpy(line + static_cast<size_t>(i / 3) * 4, &word, 4);
        };
        const int32_t base = x / 2 * 4;
        put(base, 512);
        put(base + 2, 512);
        put(base + 1 + (x & 1) * 2, luma << 2);
        if (x + 1 == w && !(x & 1)) put(base + 3, 64);
      } else if (fcc == eZTCC_I420 || fcc == eZTCC_YV12 || fcc == eZTCC_NV12) {
        px[y * row + x] = static_cast<uint8_t>(luma);
      } else {
        const int bytes = BitsPerPixelOfFourCC(fcc) / 8;
        const size_t stored = p.nHeight > 0 ? static_cast<size_t>(h - 1 - y) : static_cast<size_t>(y);
        uint8_t* q = &px[stored * row + static_cast<size_t>(x) * bytes];
        const uint8_t g = static_cast<uint8_t>(GreyOf(luma) & 0xFF);
        q[0] = q[1] = q[2] = g;
        if (bytes == 4) q[3] = 0xFF;
      }
    }
  return px;
}

class PresentedLinesTest : public ::testing::Test {
 protected:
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
    null_window::SetMonitors({{0, 0, 1920, 1080}});
    settings = props_test::MakeNode(u"k-props");
    PropsSetInt(settings, u"direct3d.scale_filter", 1);
    PropsSetString(settings, u"maintain_ar", u"ignore-ar");
  }
  void TearDown() override { Close(); }
  void Close() {
    preview.reset();
    if (host) null_window::DestroyForeignWindow(host);
    host = nullptr;
  }

  // The frame through the intake into a preview in a host window of the
  // picture's size; the presents of its one render pass, oldest first.
  std::vector<d3d9_test::Presented> Show(const K_AV_PROPS& props, const std::vector<uint8_t>& pixels) {
    Close();
    host = null_window::CreateForeignWindow(nullptr, {0, 0, props.vidProps.nWidth, std::abs(props.vidProps.nHeight)});
    d3d9_test::ResetPresents();
    preview = std::make_unique<D3DPreviewEx2>(settings);
    preview->PreviewAttachWindow(nullptr, reinterpret_cast<intptr_t>(host), 0);
    preview->PreviewShowVideo(true, true);
    preview->MeasurePass(true);
    ComPtr<IKFrameInternal> frame;
    EXPECT_EQ(LinkedCoreService()->FrameCreateFromProps(&props, reinterpret_cast<intptr_t>(pixels.data()), 0,
                                                        frame.Put(), nullptr),
              S_OK);
    if (!frame) return {};
    const HRESULT taken = preview->PreviewRenderFrame(frame.Get(), -1);
    EXPECT_EQ(taken, S_OK);
    if (taken != S_OK) return {};
    // The pass ends after the draws of every field it shows.
    EXPECT_TRUE(Eventually([&] { return preview->PassTimes().passes >= 1; }));
    return d3d9_test::PresentLog();
  }

  static TempRegistry* s_registry;
  XMLNodePtr settings;
  HWND host = nullptr;
  std::unique_ptr<D3DPreviewEx2> preview;
};
TempRegistry* PresentedLinesTest::s_registry = nullptr;

// The display row the first columns of a presented line show, by their
// grey; -1 for black, -2 for a line of mixed or unknown colours.
int RowShown(const WindowImage& image, int line, int columns, int rows, int (*lumaOfRow)(int)) {
  const uint32_t* p = &image.pixels[static_cast<size_t>(line) * image.width];
  int found = -2;
  if (Near(p[0], 0, 0)) found = -1;
  for (int r = 0; r < rows && found == -2; ++r)
    if (Near(p[0], GreyOf(lumaOfRow(r)), 2)) found = r;
  if (found == -2) return -2;
  const uint32_t want = found == -1 ? 0 : GreyOf(lumaOfRow(found));
  for (int x = 1; x < columns; ++x)
    if (!Near(p[x], want, found == -1 ? 0 : 2)) return -2;
  return found;
}

int LumaOfRow(int y) { return 30 + 6 * y; }

// Both fields of the frame presented, in time order, each showing every one
// of its own rows, top to bottom, and no row of the other field. Lines the
// half-line shift uncovers may stay black, at the edges only.
void ExpectBothFieldsInTimeOrder(const std::vector<d3d9_test::Presented>& log, const K_VID_PROPS& props) {
  ASSERT_EQ(log.size(), 2u) << "one present a field";
  const int rows = std::abs(props.nHeight);
  // The field of display rows 0, 2, 4 ... comes first in time when the
  // first field is first.
  const int firstParity = VideoFieldOrder(&props) > 0 ? 0 : 1;
  const int columns = props.nWidth;
  for (int shown = 0; shown < 2; ++shown) {
    SCOPED_TRACE(shown == 0 ? "first present" : "second present");
    const WindowImage& image = log[shown].image;
    ASSERT_EQ(image.width, props.nWidth);
    ASSERT_EQ(image.height, rows);
    const int parity = (firstParity + shown) % 2;
    std::vector<bool> seen(static_cast<size_t>(rows), false);
    int last = -1;
    for (int line = 0; line < rows; ++line) {
      const int r = RowShown(image, line, columns, rows, LumaOfRow);
      if (r == -1) {
        EXPECT_TRUE(line == 0 || line == rows - 1) << "black line " << line;
        continue;
      }
      ASSERT_GE(r, 0) << "line " << line << " shows no row: " << std::hex
                      << image.pixels[static_cast<size_t>(line) * image.width];
      EXPECT_EQ(r % 2, parity) << "line " << line << " shows row " << r << " of the other field";
      EXPECT_GE(r, last) << "line " << line << " shows row " << r << " below row " << last;
      last = r;
      seen[static_cast<size_t>(r)] = true;
    }
    for (int r = parity; r < rows; r += 2) EXPECT_TRUE(seen[static_cast<size_t>(r)]) << "row " << r << " unseen";
  }
}

TEST_F(PresentedLinesTest, EveryInterlacedPictureOfOddHeightShowsBothFieldsEachWithItsOwnRows) {
  struct Format {
    eZTCC fcc;
    bool topDown;  // RGB of negative height
  };
  const Format formats[] = {{eZTCC_UYVY, false},   {eZTCC_HDYC, false}, {eZTCC_YUY2, false},  {eZTCC_YVYU, false},
                            {eZTCC_I420, false},   {eZTCC_YV12, false}, {eZTCC_NV12, false},  {eZTCC_v210, false},
                            {eZTCC_RGB24, false},  {eZTCC_RGB24, true}, {eZTCC_RGB32, false}, {eZTCC_RGB32, true},
                            {eZTCC_ARGB32, false}, {eZTCC_ARGB32, true}};
  struct Size {
    int32_t width, height;
  };
  for (const Size size : {Size{63, 35}, Size{62, 33}, Size{62, 3}})
    for (const Format& f : formats)
      for (const eKInterlace order : {eKI_Field1First, eKI_Field2First}) {
        SCOPED_TRACE(testing::Message() << Name(f.fcc) << (f.topDown ? " top-down " : " ") << size.width << "x"
                                        << size.height << (order == eKI_Field1First ? " first" : " second")
                                        << " field first");
        const K_AV_PROPS props = Props(f.fcc, size.width, f.topDown ? -size.height : size.height, order);
        ExpectBothFieldsInTimeOrder(Show(props, GreyPicture(props.vidProps, [](int, int y) { return LumaOfRow(y); })),
                                    props.vidProps);
      }
}

// A one-row picture has one field of its own: its row serves as both, so
// both presents come. The field the half-line shift moves up leaves the
// row's centre on the quad's edge, and that present may stay black.
TEST_F(PresentedLinesTest, AOneRowInterlacedPictureShowsItsRowForBothFields) {
  for (const eZTCC fcc : {eZTCC_UYVY, eZTCC_I420, eZTCC_RGB32})
    for (const eKInterlace order : {eKI_Field1First, eKI_Field2First}) {
      SCOPED_TRACE(testing::Message() << Name(fcc) << (order == eKI_Field1First ? " first" : " second")
                                      << " field first");
      const K_AV_PROPS props = Props(fcc, 62, 1, order);
      const std::vector<d3d9_test::Presented> log =
          Show(props, GreyPicture(props.vidProps, [](int, int y) { return LumaOfRow(y); }));
      ASSERT_EQ(log.size(), 2u) << "one present a field";
      int shown = 0;
      for (const d3d9_test::Presented& p : log) {
        ASSERT_EQ(p.image.height, 1);
        const int r = RowShown(p.image, 0, 62, 1, LumaOfRow);
        EXPECT_GE(r, -1) << std::hex << p.image.pixels[0];
        shown += r == 0;
      }
      EXPECT_GE(shown, 1);
    }
}

int LumaOfColumn(int x) { return 20 + 3 * (x % 64); }

// The colour a studio-range pixel shows as (BT.601), clamped.
uint32_t ColourOf(int luma, int cb, int cr) {
  const double y = 1.164383 * (luma - 16), u = cb - 128, v = cr - 128;
  auto channel = [](double c) { return static_cast<uint32_t>(std::lround(std::min(255.0, std::max(0.0, c)))); };
  return channel(y + 1.596027 * v) << 16 | channel(y - 0.391762 * u - 0.812968 * v) << 8 | channel(y + 2.017232 * u);
}

// Every presented pixel is want(x, line) (a progressive picture: one
// present; an interlaced one: one a field, where a line the half-line
// shift uncovers may stay black, at the edges only).
template <class Want>
void ExpectEveryPixel(const std::vector<d3d9_test::Presented>& log, const K_VID_PROPS& props, Want want,
                      int tolerance) {
  const bool interlaced = VideoFieldOrder(&props) != 0;
  ASSERT_EQ(log.size(), interlaced ? 2u : 1u);
  int bad = 0;
  for (const d3d9_test::Presented& shown : log) {
    const WindowImage& image = shown.image;
    ASSERT_EQ(image.width, props.nWidth);
    ASSERT_EQ(image.height, std::abs(props.nHeight));
    for (int y = 0; y < image.height; ++y) {
      const uint32_t* line = &image.pixels[static_cast<size_t>(y) * image.width];
      if (interlaced && (y == 0 || y == image.height - 1) &&
          std::all_of(line, line + image.width, [](uint32_t px) { return Near(px, 0, 0); }))
        continue;
      for (int x = 0; x < image.width; ++x)
        if (!Near(line[x], want(x, y), tolerance) && ++bad <= 4)
          ADD_FAILURE() << "pixel " << x << "," << y << " = " << std::hex << line[x] << ", want " << want(x, y);
    }
  }
}

// Odd widths of every YUV format, progressive and interlaced, with even
// widths beside them: every presented pixel is the grey of its own column,
// the unpaired last column included.
TEST_F(PresentedLinesTest, EveryColumnOfAnOddWidthYuvPictureShowsItsOwnGrey) {
  struct Size {
    int32_t width, height;
    eKInterlace interlace;
  };
  std::vector<Size> sizes;
  for (const int32_t width : {3, 5, 7, 33, 63, 65, 721, 2, 64})
    for (const int32_t height : {4, 5}) sizes.push_back({width, height, eKI_Progressive});
  for (const eKInterlace order : {eKI_Field1First, eKI_Field2First})
    for (const int32_t width : {63, 721, 64}) sizes.push_back({width, 35, order});
  for (const eZTCC fcc :
       {eZTCC_UYVY, eZTCC_HDYC, eZTCC_YUY2, eZTCC_YVYU, eZTCC_I420, eZTCC_YV12, eZTCC_NV12, eZTCC_v210})
    for (const Size& size : sizes) {
      SCOPED_TRACE(testing::Message() << Name(fcc) << " " << size.width << "x" << size.height
                                      << (size.interlace == eKI_Progressive ? "" : " interlaced"));
      const K_AV_PROPS props = Props(fcc, size.width, size.height, size.interlace);
      ExpectEveryPixel(
          Show(props, GreyPicture(props.vidProps, [](int x, int) { return LumaOfColumn(x); })), props.vidProps,
          [](int x, int) { return GreyOf(LumaOfColumn(x)); }, 1);
    }
}

// Chroma of chroma column k in chroma row r (4:2:0: every second row has
// one; 4:2:2: every row), different for every neighbour.
int CbOf(int k, int r) { return 88 + (k * 37 + r * 11) % 81; }
int CrOf(int k, int r) { return 98 + (k * 53 + r * 29) % 61; }

// The chroma row a picture's chroma is taken from: the conversion of an
// even-height 4:2:0 picture blends neighbouring chroma rows, so there every
// chroma row holds row 0's chroma; an odd height shows chroma row y / 2 at
// display row y.
int ChromaRowOf(const K_VID_PROPS& p, int stored) {
  if (!IsChroma420FourCC(p.fccType)) return stored;
  return std::abs(p.nHeight) & 1 ? stored : 0;
}

// A picture of luma LumaOfColumn(x) and chroma CbOf, CrOf, laid out by
// hand: packed 4:2:2 pairs, v210 groups of six pixels, 4:2:0 planes of
// |nRowBytes| / 2 chroma columns (NV12 pairs Cb, Cr) at the picture's row
// bytes, YV12 its Cr plane first.
std::vector<uint8_t> ColourPicture(const K_VID_PROPS& p) {
  const eZTCC fcc = p.fccType;
  const int32_t w = p.nWidth, h = std::abs(p.nHeight);
  const size_t row = static_cast<size_t>(p.nRowBytes);
  std::vector<uint8_t> px(static_cast<size_t>(VideoImageBytes(&p)), 0);
  if (fcc == eZTCC_I420 || fcc == eZTCC_YV12 || fcc == eZTCC_NV12) {
    const size_t chromaRows = static_cast<size_t>(h + 1) / 2, luma = row * h;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) px[y * row + x] = static_cast<uint8_t>(LumaOfColumn(x));
    for (size_t r = 0; r < chromaRows; ++r)
      for (size_t k = 0; k < row / 2; ++k) {
        const int c = ChromaRowOf(p, static_cast<int>(r));
        const auto cb = static_cast<uint8_t>(CbOf(static_cast<int>(k), c));
        const auto cr = static_cast<uint8_t>(CrOf(static_cast<int>(k), c));
        if (fcc == eZTCC_NV12) {
          px[luma + r * row + 2 * k] = cb;
          px[luma + r * row + 2 * k + 1] = cr;
        } else {
          const size_t first = luma + r * (row / 2) + k, second = first + chromaRows * (row / 2);
          px[fcc == eZTCC_I420 ? first : second] = cb;
          px[fcc == eZTCC_I420 ? second : first] = cr;
        }
      }
    return px;
  }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t k = 0; k < (w + 1) / 2; ++k) {
      const int y0 = LumaOfColumn(2 * k), y1 = 2 * k + 1 < w ? LumaOfColumn(2 * k + 1) : 16;
      const int cb = CbOf(k, y), cr = CrOf(k, y);
      if (fcc == eZTCC_v210) {
        uint8_t* line = &px[y * row];
        auto put = [&](int32_t i, int value) {
          uint32_t word;
          std::memcpy(&word, line + static_cast<size_t>(i / 3) * 4, 4);
          word = (word & ~(0x3FFu << (10 * (i % 3)))) | static_cast<uint32_t>(value << 2) << (10 * (i % 3));
          std::memcpy(line + static_cast<size_t>(i / 3) * 4, &word, 4);
        };
        const int samples[4] = {cb, y0, cr, y1};
        for (int i = 0; i < 4; ++i) put(4 * k + i, samples[i]);
      } else {
        uint8_t* pair = &px[y * row + static_cast<size_t>(k) * 4];
        // Byte order of each pair.
        const int uyvy[4] = {cb, y0, cr, y1}, yuy2[4] = {y0, cb, y1, cr}, yvyu[4] = {y0, cr, y1, cb};
        const int* order = fcc == eZTCC_YVYU ? yvyu : fcc == eZTCC_YUY2 ? yuy2 : uyvy;
        for (int i = 0; i < 4; ++i) pair[i] = static_cast<uint8_t>(order[i]);
      }
    }
  return px;
}

// Columns differing in chroma as well: every presented pixel shows its own
// luma with the chroma of its own column, so an unpaired last pixel given
// another column's chroma, or Cb for Cr, shows. The device shows the
// unpaired last pixel with the Cr of the pair before it; a 4:2:0 row whose
// chroma rows end before the last pixel's column (row bytes of the odd
// width itself) has the column before as its nearest.
TEST_F(PresentedLinesTest, EveryColumnOfAnOddWidthYuvPictureShowsItsOwnChroma) {
  for (const eZTCC fcc : {eZTCC_UYVY, eZTCC_YUY2, eZTCC_YVYU, eZTCC_I420, eZTCC_YV12, eZTCC_NV12, eZTCC_v210})
    for (const int32_t width : {3, 5, 7, 33, 63, 65, 721, 2, 64})
      for (const int32_t height : {4, 5})
        for (const bool widerRows : {false, true}) {
          const bool planar = fcc == eZTCC_I420 || fcc == eZTCC_YV12 || fcc == eZTCC_NV12;
          if (widerRows && !(planar && (width & 1))) continue;
          SCOPED_TRACE(testing::Message()
                       << Name(fcc) << " " << width << "x" << height << (widerRows ? " rows one byte wider" : ""));
          K_AV_PROPS props = Props(fcc, width, height, eKI_Progressive);
          if (widerRows) ++props.vidProps.nRowBytes;
          const int32_t columns = planar ? props.vidProps.nRowBytes / 2 : (width + 1) / 2;
          auto want = [&](int x, int y) {
            const int r = ChromaRowOf(props.vidProps, planar ? y / 2 : y);
            const int k = std::min(x / 2, columns - 1);
            const bool unpaired = (width & 1) && x == width - 1;
            return ColourOf(LumaOfColumn(x), CbOf(k, r), CrOf(unpaired ? x / 2 - 1 : k, r));
          };
          ExpectEveryPixel(Show(props, ColourPicture(props.vidProps)), props.vidProps, want, 3);
        }
}

}  // namespace
