// Black bars as a host meets them: frames of the factory converted by
// ZTConvert, and the live source's converted frames, into pictures the
// module allocates, whose target is a field of the picture or one view of
// a side-by-side picture. Run under AddressSanitizer a write past such a
// picture ends the test; the bytes are checked as well: the bars hold the
// format's black, the picture part the colour of a flat source, and both
// views of a stereo picture the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_frames.h"
#include "module/zentrim_lib.h"
#include "platform/com/class_table.h"
#include "platform/com/object_base.h"
#include "platform/com/prog_id.h"
#include "platform/loader/loader.h"
#include "platform/text/utf_convert.h"
#include "support/temp_registry.h"

namespace {

using host_test::EntryNoArgs;

EntryNoArgs RegisterEntry(const char* file) {
  HMODULE handle = LoadLibraryW(Utf8ToUtf16(std::string(ZT_MODULE_DIR "/") + file).c_str());
  return handle ? reinterpret_cast<EntryNoArgs>(GetProcAddress(handle, "DllRegisterServer")) : nullptr;
}

template <class I>
ComPtr<I> Query(IUnknown* object, REFIID iid) {
  ComPtr<I> out;
  if (object) object->QueryInterface(iid, out.PutVoid());
  return out;
}

// Bytes of one pixel (a pair for 4:2:2) and the format's black.
struct Pixel {
  int32_t bytes;
  uint8_t black[4];
  uint8_t flat[4];  // a colour every resize of a flat picture keeps
};

Pixel PixelOf(eZTCC fcc) {
  switch (fcc) {
    case eZTCC_RGB8:
      return {1, {0}, {0x5A}};
    case eZTCC_RGB24:
      return {3, {0, 0, 0}, {0x20, 0x60, 0xA0}};
    case eZTCC_RGB32:
      return {4, {0, 0, 0, 0}, {0x20, 0x60, 0xA0, 0xFF}};
    case eZTCC_UYVY:
      return {4, {128, 16, 128, 16}, {0x60, 0x90, 0xA0, 0x90}};
    default:  // YUY2 and YVYU
      return {4, {16, 128, 16, 128}, {0x90, 0x60, 0x90, 0xA0}};
  }
}

bool Same(const uint8_t* a, const uint8_t* b, int32_t n, bool rgb32) {
  // The alpha of black bars is no part of their colour.
  for (int32_t i = 0; i < n; ++i)
    if (a[i] != b[i] && !(rgb32 && i == 3)) return false;
  return true;
}

struct Picture {
  std::vector<uint8_t> bytes;
  K_VID_PROPS props{};
};

Picture PictureOf(IZTFrame* frame) {
  Picture p;
  K_AV_PROPS av{};
  int32_t size = 0;
  int64_t address = 0;
  if (!frame || FAILED(frame->ZTAVPropsGet(&av, nullptr)) || FAILED(frame->ZTVideoGetBytes(&size, &address)) ||
      !address || size <= 0)
    return p;
  p.props = av.vidProps;
  const uint8_t* at = reinterpret_cast<const uint8_t*>(address);
  p.bytes.assign(at, at + size);
  return p;
}

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// A record's row step, or the packed rows' own rule (whole 4-byte words).
int32_t StepOf(const K_VID_PROPS& p) {
  if (p.nRowBytes) return Abs(p.nRowBytes);
  const int32_t bits = p.fccType == eZTCC_RGB8 ? 8 : p.fccType == eZTCC_RGB24 ? 24 : p.fccType == eZTCC_RGB32 ? 32 : 16;
  return (bits * p.nWidth / 8 + 3) / 4 * 4;
}

// The pixels of each view's rows (memory order), in pixel units of Pixel.
struct View {
  int32_t x0, width;  // in pixels (pairs for 4:2:2)
};

std::vector<View> ViewsOf(const K_VID_PROPS& p) {
  const int32_t unit = PixelOf(p.fccType).bytes == 4 && p.fccType != eZTCC_RGB32 ? 2 : 1;
  const int32_t units = p.nWidth / unit;
  if (p.e3DFormat & eK3D_SideBySide) return {{0, units / 2}, {units / 2, units / 2}};
  return {{0, units}};
}

int32_t RowsOfView(const K_VID_PROPS& p) {
  return (p.e3DFormat & eK3D_TopAndBottom) ? Abs(p.nHeight) / 2 : Abs(p.nHeight);
}

const uint8_t* ViewRow(const Picture& p, int32_t view, int32_t row) {
  const int32_t step = StepOf(p.props);
  const bool topAndBottom = p.props.e3DFormat & eK3D_TopAndBottom;
  const int32_t r = topAndBottom && view == 1 ? row + RowsOfView(p.props) : row;
  const std::vector<View> views = ViewsOf(p.props);
  const View& v = views[topAndBottom ? 0 : view];
  return p.bytes.data() + static_cast<size_t>(step) * r + static_cast<size_t>(v.x0) * PixelOf(p.props.fccType).bytes;
}

int32_t ViewCount(const K_VID_PROPS& p) { return (p.e3DFormat & (eK3D_SideBySide | eK3D_TopAndBottom)) ? 2 : 1; }

// A flat source: every pixel of its picture is the flat colour, so every
// pixel of a view is either black (a bar) or that colour, and the colour
// fills one rectangle of it that is smaller than the view.
void ExpectBarsAroundFlatPicture(const Picture& p, const std::string& what) {
  const Pixel px = PixelOf(p.props.fccType);
  const bool rgb32 = p.props.fccType == eZTCC_RGB32;
  const int32_t width = ViewsOf(p.props)[0].width, rows = RowsOfView(p.props);
  ASSERT_GE(static_cast<int64_t>(p.bytes.size()), static_cast<int64_t>(StepOf(p.props)) * Abs(p.props.nHeight)) << what;
  int32_t top = -1, bottom = -1, left = -1, right = -1;
  for (int32_t view = 0; view < ViewCount(p.props); ++view) {
    for (int32_t r = 0; r < rows; ++r) {
      const uint8_t* row = ViewRow(p, view, r);
      int32_t first = -1, last = -1;
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* at = row + static_cast<ptrdiff_t>(x) * px.bytes;
        if (Same(at, px.flat, px.bytes, false)) {
          if (first < 0) first = x;
          if (last != -1 && last != x - 1)
            ADD_FAILURE() << what << ": a bar inside the picture, view " << view << " row " << r << " pixel " << x;
          last = x;
        } else if (!Same(at, px.black, px.bytes, rgb32)) {
          ADD_FAILURE() << what << ": view " << view << " row " << r << " pixel " << x << " is neither black nor "
                        << "the picture's colour: " << int(at[0]) << "," << int(at[px.bytes - 1]);
          return;
        }
      }
      if (first < 0) continue;
      if (view == 0 && top < 0) top = r, left = first, right = last;
      if (view == 0) {
        if (bottom >= 0 && bottom != r - 1) ADD_FAILURE() << what << ": black rows inside the picture, row " << r;
        bottom = r;
      }
      if (first != left || last != right || r < top || r > bottom)
        ADD_FAILURE() << what << ": view " << view << " row " << r << " holds the picture in " << first << ".." << last
                      << ", view 0 in " << left << ".." << right << " of rows " << top << ".." << bottom;
    }
    if (view > 0) continue;
    ASSERT_GE(top, 0) << what << ": no picture in view 0";
    EXPECT_TRUE(left > 0 || right < width - 1 || top > 0 || bottom < rows - 1) << what << ": no bar";
  }
  // Every view holds the picture in the same rows.
  for (int32_t view = 1; view < ViewCount(p.props); ++view)
    for (int32_t r = 0; r < rows; ++r)
      EXPECT_EQ(std::memcmp(ViewRow(p, 0, r), ViewRow(p, view, r), static_cast<size_t>(width) * px.bytes), 0)
          << what << ": the views differ in row " << r;
}

class FillHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_registry = new TempRegistry();
    s_registerCore = RegisterEntry("ZTCore.so");
    s_registerMedia = RegisterEntry("ZTMedia.so");
  }
  static void TearDownTestSuite() {
    delete s_registry;
    s_registry = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(s_registerCore && s_registerMedia);
    ASSERT_EQ(s_registerCore(), S_OK);
    ASSERT_EQ(s_registerMedia(), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_ZTFactory, nullptr, CLSCTX_ALL, IID_IZTFactory, m_factory.PutVoid()), S_OK);
  }

  // A frame of the factory whose every pixel is the format's flat colour.
  ComPtr<IZTFrame> FlatFrame(eZTCC fcc, int32_t width, int32_t height, eKInterlace interlace) {
    K_AV_PROPS props = host_test::Record(fcc, width, height, interlace);
    ComPtr<IZTFrame> frame;
    EXPECT_EQ(m_factory->ZTFrameCreateFromMem(&props, 0, 0, 0, frame.Put(), nullptr), S_OK);
    int32_t size = 0;
    int64_t address = 0;
    if (!frame || FAILED(frame->ZTVideoGetBytes(&size, &address)) || !address) return {};
    const Pixel px = PixelOf(fcc);
    K_AV_PROPS got{};
    frame->ZTAVPropsGet(&got, nullptr);
    const int32_t step = StepOf(got.vidProps), units = ViewsOf(got.vidProps)[0].width;
    uint8_t* at = reinterpret_cast<uint8_t*>(address);
    for (int32_t r = 0; r < Abs(got.vidProps.nHeight); ++r)
      for (int32_t x = 0; x < units; ++x)
        std::memcpy(at + static_cast<ptrdiff_t>(step) * r + x * px.bytes, px.flat, px.bytes);
    return frame;
  }

  // The live source, its first device opened on PAL without sharing.
  struct Live {
    ComPtr<IUnknown> object;
    ComPtr<IZTDevice> device;
    ComPtr<IZTSource> source;
  };
  static void OpenLive(Live* live) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(kZTLiveVersionIndependentProgId, &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, live->object.PutVoid()), S_OK);
    ComPtr<IZTProps> settings = Query<IZTProps>(live->object.Get(), IID_IZTProps);
    live->device = Query<IZTDevice>(live->object.Get(), IID_IZTDevice);
    live->source = Query<IZTSource>(live->object.Get(), IID_IZTSource);
    ASSERT_TRUE(settings && live->device && live->source);
    {
      BSTR n = SysAllocString(u"device_sharing"), v = SysAllocString(u"false");
      EXPECT_EQ(settings->PropsSet(n, v), S_OK);
      SysFreeString(n);
      SysFreeString(v);
    }
    BSTR format = SysAllocString(u"format=PAL");
    ASSERT_EQ(live->device->DeviceSet(eZTDT_Video, 0, format), S_OK);
    SysFreeString(format);
    ASSERT_EQ(live->device->DeviceOpen(nullptr, nullptr), S_OK);
  }

  // The source's next frame converted to the record, with the given hints if any.
  static HRESULT ConvertedGet(IZTSource* source, K_AV_PROPS* want, const char16_t* hints, ComPtr<IZTFrame>* frame) {
    BSTR text = hints ? SysAllocString(hints) : nullptr;
    const HRESULT hr = source->SourceFrameConvertedGet(want, 100'000'000, frame->Put(), text);
    if (text) SysFreeString(text);
    return hr;
  }

  static TempRegistry* s_registry;
  static EntryNoArgs s_registerCore, s_registerMedia;
  ComPtr<IZTFactory> m_factory;
};

TempRegistry* FillHost::s_registry = nullptr;
EntryNoArgs FillHost::s_registerCore = nullptr;
EntryNoArgs FillHost::s_registerMedia = nullptr;

struct ConvertCase {
  eZTCC fcc;
  int32_t sw, sh;
  eKInterlace si;
  int32_t tw, th;
  eKInterlace ti;
  eKScaleType scale;
  int32_t stereo;
  int16_t aspectX = 0, aspectY = 0;
};

std::string Name(const ConvertCase& c) {
  char text[160];
  std::snprintf(text, sizeof text, "0x%08X %dx%d il %d into %dx%d il %d scale %d 3-D 0x%X", unsigned(c.fcc), c.sw, c.sh,
                int(c.si), c.tw, c.th, int(c.ti), int(c.scale), unsigned(c.stereo));
  return text;
}

TEST_F(FillHost, ConvertedFieldsAndSideBySideViewsTakeBarsInsideThePicture) {
  const ConvertCase cases[] = {
      // Each lane's field of an 8-bit picture.
      {eZTCC_RGB8, 720, 576, eKI_Field2First, 1920, 1080, eKI_Default, eKST_LetterBox, 0},
      {eZTCC_RGB8, 720, 576, eKI_Field2First, 1920, -1080, eKI_Default, eKST_LetterBox, 0},
      {eZTCC_RGB8, 720, 576, eKI_Field1First, 64, 6, eKI_Default, eKST_LetterBox, 0},
      {eZTCC_RGB8, 720, 576, eKI_Field2First, 65, -2, eKI_Default, eKST_LetterBox, 0},
      {eZTCC_RGB8, 720, 576, eKI_Field1First, 1920, 1080, eKI_Field1First, eKST_LetterBox, 0},
      {eZTCC_RGB8, 720, 576, eKI_Field2First, 720, -4, eKI_Field2First, eKST_LetterBox, 0, 16, 9},
      // Side-by-side views, full and half, of even and odd rows.
      {eZTCC_RGB8, 1920, 1080, eKI_Progressive, 720, 1080, eKI_Progressive, eKST_Default, 0x1200},
      {eZTCC_RGB8, 1920, 1080, eKI_Progressive, 720, 1080, eKI_Progressive, eKST_LetterBox, 0x200},
      {eZTCC_RGB8, 1920, 1080, eKI_Progressive, 64, -6, eKI_Progressive, eKST_LetterBox, 0x200},
      {eZTCC_RGB8, 720, 576, eKI_Progressive, 66, 3, eKI_Progressive, eKST_LetterBox, 0x1200, 16, 9},
      {eZTCC_RGB8, 720, 576, eKI_Field1First, 720, 576, eKI_Progressive, eKST_LetterBox, 0x1200},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(Name(c));
    ComPtr<IZTFrame> source = FlatFrame(c.fcc, c.sw, c.sh, c.si);
    ASSERT_TRUE(source);
    K_AV_PROPS target{};
    target.vidProps.eVideoFormat = eKVF_Custom;
    target.vidProps.fccType = c.fcc;
    target.vidProps.nWidth = c.tw;
    target.vidProps.nHeight = c.th;
    target.vidProps.eInterlace = c.ti;
    target.vidProps.eScaleType = c.scale;
    target.vidProps.e3DFormat = static_cast<eK3DFormat>(c.stereo);
    target.vidProps.nAspectX = c.aspectX;
    target.vidProps.nAspectY = c.aspectY;
    ComPtr<IZTFrame> out;
    ASSERT_EQ(source->ZTConvert(&target, out.Put(), 0, nullptr, nullptr), S_OK);
    const Picture p = PictureOf(out.Get());
    ASSERT_FALSE(p.bytes.empty());
    EXPECT_EQ(p.props.nWidth, c.tw);
    EXPECT_EQ(p.props.nHeight, c.th);
    ExpectBarsAroundFlatPicture(p, Name(c));
  }
}

struct LiveCase {
  eZTCC fcc;
  int32_t width, height;
  eKScaleType scale;
  int32_t stereo;
  const char16_t* hints;
  bool picture;  // a picture in every row (the one row of a one-row target may be all bar)
};

// The live source's test pattern, asked for as a pillarboxed side-by-side
// picture: each view has black at both ends of every row and a picture in
// between, the same in both views.
TEST_F(FillHost, LiveSideBySideViewsTakeBarsInsideThePicture) {
  const LiveCase cases[] = {
      {eZTCC_YVYU, 64, -6, eKST_LetterBox, 0x200, u"crop='10,10,10,10'", true},
      {eZTCC_YVYU, 1920, -1, eKST_LetterBox, 0x1200, u"reverse=true", true},
      {eZTCC_RGB32, 64, 1, eKST_Default, 0x200, nullptr, false},
      {eZTCC_RGB32, 64, 2, eKST_LetterBox, 0x1200, u"reverse=true", true},
      {eZTCC_RGB24, 64, -3, eKST_Default, 0x200, nullptr, true},
      {eZTCC_YUY2, 64, 1, eKST_LetterBox, 0x200, nullptr, false},
      {eZTCC_UYVY, 68, -5, eKST_LetterBox, 0x1200, u"crop='10,10,10,10'", true},
  };
  Live live;
  ASSERT_NO_FATAL_FAILURE(OpenLive(&live));
  IZTDevice* const device = live.device.Get();
  IZTSource* const source = live.source.Get();
  for (const LiveCase& c : cases) {
    char text[120];
    std::snprintf(text, sizeof text, "0x%08X %dx%d scale %d 3-D 0x%X %s", unsigned(c.fcc), c.width, c.height,
                  int(c.scale), unsigned(c.stereo), c.hints ? Utf16ToUtf8(c.hints).c_str() : "");
    SCOPED_TRACE(text);
    K_AV_PROPS want{};
    want.vidProps.eVideoFormat = eKVF_Custom;
    want.vidProps.fccType = c.fcc;
    want.vidProps.nWidth = c.width;
    want.vidProps.nHeight = c.height;
    want.vidProps.eScaleType = c.scale;
    want.vidProps.e3DFormat = static_cast<eK3DFormat>(c.stereo);
    want.vidProps.nAspectX = 16;
    want.vidProps.nAspectY = 9;
    want.vidProps.dblRate = 25;
    ComPtr<IZTFrame> frame;
    ASSERT_EQ(ConvertedGet(source, &want, c.hints, &frame), S_OK);
    const Picture p = PictureOf(frame.Get());
    ASSERT_FALSE(p.bytes.empty());
    ASSERT_EQ(p.props.e3DFormat, c.stereo);
    const Pixel px = PixelOf(c.fcc);
    const int32_t units = ViewsOf(p.props)[0].width;
    const bool rgb32 = c.fcc == eZTCC_RGB32;
    for (int32_t r = 0; r < Abs(c.height); ++r) {
      for (int32_t view = 0; view < 2; ++view) {
        const uint8_t* row = ViewRow(p, view, r);
        EXPECT_TRUE(Same(row, px.black, px.bytes, rgb32)) << "view " << view << " row " << r << " starts with no bar";
        EXPECT_TRUE(Same(row + (units - 1) * px.bytes, px.black, px.bytes, rgb32))
            << "view " << view << " row " << r << " ends with no bar";
        bool picture = false;
        for (int32_t x = 0; x < units && !picture; ++x) picture = !Same(row + x * px.bytes, px.black, px.bytes, rgb32);
        EXPECT_TRUE(picture || !c.picture) << "view " << view << " row " << r << " holds no picture";
      }
      EXPECT_EQ(std::memcmp(ViewRow(p, 0, r), ViewRow(p, 1, r), static_cast<size_t>(units) * px.bytes), 0)
          << "the views differ in row " << r;
    }
  }
  device->DeviceClose();
}

struct CanvasCase {
  eZTCC fcc;
  int32_t width, height, rowBytes;
  const char16_t* hints;
};

// 4:2:0 pictures inside a wider canvas: the live source's test pattern,
// letterboxed on the placed path (a field-aware scaling quality) into I420
// and YV12 records whose row step is at least twice their width. The module
// clears a new picture's bytes; the bytes beside each plane's rows are the
// canvas's other pictures and stay as they were, and so does everything
// after the planes' last rows. The picture's own bytes hold bars of black
// above and below the picture.
TEST_F(FillHost, PlanarPicturesInsideAWiderCanvasTakeBarsInTheirOwnBytesAlone) {
  const CanvasCase cases[] = {
      {eZTCC_I420, 64, 64, 192, u"scaling_quality=12"},  {eZTCC_YV12, 64, 64, 192, u"scaling_quality=10"},
      {eZTCC_YV12, 64, -64, 192, u"scaling_quality=12"}, {eZTCC_YV12, 7, 8, 34, u"scaling_quality=12"},
      {eZTCC_I420, 7, 8, 34, u"scaling_quality=10"},     {eZTCC_I420, 64, 63, 128, u"scaling_quality=12"},
  };
  Live live;
  ASSERT_NO_FATAL_FAILURE(OpenLive(&live));
  IZTDevice* const device = live.device.Get();
  IZTSource* const source = live.source.Get();
  for (const CanvasCase& c : cases) {
    char text[120];
    std::snprintf(text, sizeof text, "0x%08X %dx%d step %d %s", unsigned(c.fcc), c.width, c.height, c.rowBytes,
                  Utf16ToUtf8(c.hints).c_str());
    SCOPED_TRACE(text);
    K_AV_PROPS want{};
    want.vidProps.eVideoFormat = eKVF_Custom;
    want.vidProps.fccType = c.fcc;
    want.vidProps.nWidth = c.width;
    want.vidProps.nHeight = c.height;
    want.vidProps.nRowBytes = c.rowBytes;
    want.vidProps.eInterlace = eKI_Progressive;
    want.vidProps.eScaleType = eKST_LetterBox;
    want.vidProps.nAspectX = 1;
    want.vidProps.nAspectY = 1;
    want.vidProps.dblRate = 25;
    ComPtr<IZTFrame> frame;
    ASSERT_EQ(ConvertedGet(source, &want, c.hints, &frame), S_OK);
    const Picture p = PictureOf(frame.Get());
    ASSERT_EQ(p.props.nRowBytes, c.rowBytes);
    // The planes as the record lays them out; a 4:2:0 picture of an odd
    // width is converted without its last pixel, whose bytes stay too.
    const int32_t h = Abs(c.height), ch = (h + 1) / 2, step = c.rowBytes, cstep = step / 2;
    const int32_t own = c.width & ~1, cown = own / 2;
    ASSERT_EQ(static_cast<int64_t>(p.bytes.size()), int64_t{step} * h + int64_t{2} * cstep * ch);
    struct Plane {
      int32_t at, step, rows, own;
      uint8_t black;
    };
    const Plane planes[3] = {
        {0, step, h, own, 16}, {step * h, cstep, ch, cown, 128}, {step * h + cstep * ch, cstep, ch, cown, 128}};
    std::vector<bool> owned(p.bytes.size(), false);
    for (const Plane& plane : planes) {
      int32_t first = -1, last = -1;
      for (int32_t r = 0; r < plane.rows; ++r) {
        const uint8_t* row = p.bytes.data() + plane.at + static_cast<ptrdiff_t>(r) * plane.step;
        bool black = true;
        for (int32_t x = 0; x < plane.own; ++x) {
          owned[static_cast<size_t>(plane.at + r * plane.step + x)] = true;
          black = black && row[x] == plane.black;
        }
        if (black) continue;
        if (first < 0) first = r;
        last = r;
      }
      // A band of picture rows between bars of black.
      EXPECT_GT(first, 0) << "plane at " << plane.at;
      EXPECT_LT(last, plane.rows - 1) << "plane at " << plane.at;
    }
    int32_t changed = 0;
    for (size_t i = 0; i < p.bytes.size(); ++i) {
      if (!owned[i] && p.bytes[i] != 0 && changed++ < 8)
        ADD_FAILURE() << "byte " << i << " beside the picture holds " << int(p.bytes[i]);
    }
    EXPECT_EQ(changed, 0);
  }
  device->DeviceClose();
}

}  // namespace
