// Conversions as a host asks for them, swept over the records a host can
// write: frames of every pixel format made by the frame factory (the module
// allocates their pictures) converted by ZTConvert, and the live source's
// test-pattern frames converted by SourceFrameConvertedGet with the crop,
// mirror, rotation and reverse hints, into every pixel format at every
// width and height of the lists below, every field order (values outside
// the enum too), every scale type and the 3-D layouts. Each call either
// gives S_OK (or S_FALSE) with a frame whose picture is as large as its
// record says, or an error HRESULT and no frame; what is written or read
// outside a picture the module allocated to size is AddressSanitizer's to
// catch, so this sweep runs under it in CI.
//
// The whole cross product is far too large: every (source, target) pair of
// formats meets a few fixed shapes, and for each target format every width
// x height is taken three times, with (field order, scale type, 3-D) drawn
// from a fixed-seed shuffle of all their triples so that each triple comes
// at least once. The pixel values of the pairs are checked by the
// conversion sweep of tests/convert; here only what a host meets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host_frames.h"
#include "module/zentrim_lib.h"
#include "platform/sync/shared_names.h"
#include "support/temp_registry.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define ZT_SWEEP_ASAN 1
#endif

namespace {

// The null backends are set by host_frames.h.

using host_test::EntryNoArgs;
using namespace host_test::unnamed_formats;
constexpr eZTCC kUnknownFcc = static_cast<eZTCC>(0x31323334);

struct Format {
  eZTCC fcc;
  const char* name;
};

const Format kFormats[] = {
    {eZTCC_RGB32, "RGB32"},
    {eZTCC_ARGB32, "ARGB32"},
    {eZTCC_RGB24, "RGB24"},
    {eZTCC_RGB8, "RGB8"},
    {kRGB565, "RGB565"},
    {kRGB555, "RGB555"},
    {eZTCC_UYVY, "UYVY"},
    {eZTCC_HDYC, "HDYC"},
    {eZTCC_YUY2, "YUY2"},
    {eZTCC_YVYU, "YVYU"},
    {eZTCC_v210, "v210"},
    {eZTCC_r210, "r210"},
    {eZTCC_NV12, "NV12"},
    {eZTCC_I420, "I420"},
    {eZTCC_YV12, "YV12"},
    {kY422, "Y422"},
    {kY444, "Y444"},
    {kIYU2, "IYU2"},
    {kYVU9, "YVU9"},
    {eZTCC_GPU_YUV422, "GPU_YUV422"},
    {eZTCC_GPU_RGB444, "GPU_RGB444"},
    {eZTCC_Default, "Default"},
    {kUnknownFcc, "Unknown"},
};
constexpr int kFormatCount = static_cast<int>(sizeof(kFormats) / sizeof(kFormats[0]));

const char* NameOf(eZTCC fcc) {
  for (const Format& f : kFormats)
    if (f.fcc == fcc) return f.name;
  return "?";
}

bool Is420(eZTCC f) { return f == eZTCC_I420 || f == eZTCC_YV12 || f == eZTCC_NV12; }

// Bits a pixel of a packed format takes; 0 for a format without a row rule here.
int32_t PackedBits(eZTCC f) {
  static const struct {
    eZTCC fcc;
    int32_t bits;
  } kBits[] = {{eZTCC_RGB32, 32}, {eZTCC_ARGB32, 32}, {eZTCC_RGB24, 24}, {kIYU2, 24},
               {eZTCC_UYVY, 16},  {eZTCC_HDYC, 16},   {eZTCC_YUY2, 16},  {eZTCC_YVYU, 16},
               {kRGB565, 16},     {kRGB555, 16},      {kYVU9, 9},        {eZTCC_RGB8, 8}};
  for (const auto& row : kBits)
    if (row.fcc == f) return row.bits;
  return 0;
}

bool IsPlanar(eZTCC f) { return Is420(f) || f == kY422 || f == kY444; }

// The row step a host writes for a picture of that width: planar formats
// their luma row, v210 and r210 their blocks, packed rows padded to 4 bytes.
int32_t RowBytesFor(eZTCC f, int32_t w) {
  const int64_t width = w;
  if (f == eZTCC_v210) return static_cast<int32_t>((width + 47) / 48 * 128);
  if (f == eZTCC_r210) return static_cast<int32_t>((width + 63) / 64 * 256);
  if (IsPlanar(f)) return w;
  const int32_t bits = PackedBits(f);
  return static_cast<int32_t>((((bits ? bits : 32) * width >> 3) + 3) & ~int64_t{3});
}

// The fewest bytes a row of that width takes (0: no rule known here).
int64_t MinRowBytes(eZTCC f, int32_t w) {
  const int64_t width = w;
  if (f == eZTCC_v210) return (width + 5) / 6 * 16;
  if (f == eZTCC_r210) return 4 * width;
  if (IsPlanar(f)) return width;
  const int32_t bits = PackedBits(f);
  return bits ? (bits * width + 7) / 8 : 0;
}

int64_t Magnitude(int32_t v) { return v < 0 ? -static_cast<int64_t>(v) : v; }

bool IsRgb(eZTCC f) {
  return f == eZTCC_RGB32 || f == eZTCC_ARGB32 || f == eZTCC_RGB24 || f == eZTCC_RGB8 || f == kRGB565 || f == kRGB555 ||
         f == eZTCC_r210;
}

// The row step of a record: a record without one has the row rule's step
// of its width (a YUV width made even); 0 where no rule is known here.
int64_t RowStepOfRecord(const K_VID_PROPS& v) {
  if (v.nRowBytes) return Magnitude(v.nRowBytes);
  if (IsPlanar(v.fccType) || (!PackedBits(v.fccType) && v.fccType != eZTCC_v210 && v.fccType != eZTCC_r210)) return 0;
  return RowBytesFor(v.fccType, IsRgb(v.fccType) ? v.nWidth : v.nWidth & ~1);
}

// The bytes a picture of this record takes, as libyuv and FFmpeg lay 4:2:0
// out: (|h| + 1) / 2 chroma rows at the chroma row step (NV12: the luma
// step; I420, YV12: half of it, for each of the two planes).
int64_t PictureBytesOfRecord(const K_VID_PROPS& v) {
  const int64_t step = RowStepOfRecord(v), rows = Magnitude(v.nHeight), chromaRows = (rows + 1) / 2;
  if (v.fccType == eZTCC_NV12) return step * (rows + chromaRows);
  if (v.fccType == eZTCC_I420 || v.fccType == eZTCC_YV12) return step * rows + 2 * (step / 2) * chromaRows;
  if (v.fccType == kY422) return 2 * step * rows;
  if (v.fccType == kY444) return 3 * step * rows;
  return step * rows;
}

std::string Hex(int64_t v) {
  char text[24];
  std::snprintf(text, sizeof(text), "0x%" PRIX64, static_cast<uint64_t>(v) & 0xFFFFFFFFu);
  return text;
}

std::string Describe(const K_VID_PROPS& v) {
  char text[256];
  std::snprintf(text, sizeof(text), "%s (0x%08X) %d x %d rb %d il %s scale %d 3d %s aspect %d:%d", NameOf(v.fccType),
                static_cast<uint32_t>(v.fccType), v.nWidth, v.nHeight, v.nRowBytes, Hex(v.eInterlace).c_str(),
                static_cast<int32_t>(v.eScaleType), Hex(v.e3DFormat).c_str(), v.nAspectX, v.nAspectY);
  return text;
}

// ---- the case in progress, for a sanitizer's report ------------------------

std::mutex g_caseLock;
std::string g_case;
// Memory findings of the current test: with -fsanitize-recover=address and
// ASAN_OPTIONS=halt_on_error=0 the sweep goes on after one, and lists them all.
std::vector<std::string> g_memoryFindings;

void SetCase(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_caseLock);
  g_case = text;
}

#if ZT_SWEEP_ASAN
// The report's summary line and the first frames of its stack that are
// the project's own (not a compiler intrinsic nor the sanitizer's).
std::string SummaryOf(const char* report) {
  const std::string text = report ? report : "";
  std::string out;
  const size_t at = text.find("SUMMARY: ");
  if (at != std::string::npos) out = text.substr(at, text.find('\n', at) - at);
  int frames = 0;
  for (size_t line = 0; line < text.size() && frames < 8;) {
    const size_t end = std::min(text.find('\n', line), text.size());
    const std::string row = text.substr(line, end - line);
    line = end + 1;
    const size_t in = row.find(" in ");
    if (row.find("    #") != 0 || in == std::string::npos) continue;
    if (row.find("/usr/lib/gcc/") != std::string::npos || row.find("sanitizer") != std::string::npos) continue;
    std::string frame = row.substr(in + 4);
    const size_t slash = frame.rfind('/');
    const size_t space = frame.rfind(' ', slash);
    if (slash != std::string::npos && space != std::string::npos)
      frame = frame.substr(0, space + 1) + frame.substr(slash + 1);
    out += "\n    at " + frame;
    ++frames;
  }
  return out.empty() ? text.substr(0, 200) : out;
}

void OnMemoryReport(const char* report) {
  std::lock_guard<std::mutex> lock(g_caseLock);
  g_memoryFindings.push_back(SummaryOf(report) + "\n    during: " + g_case);
  // Also at once: a later finding may end the process before the test does.
  std::fprintf(stderr, "HostConversionSweep: the report above came during: %s\n", g_case.c_str());
}

// The lock only when it is free: the process may end on the thread that holds it.
void OnDeath() {
  std::unique_lock<std::mutex> lock(g_caseLock, std::try_to_lock);
  std::fprintf(stderr, "HostConversionSweep: the process ends during: %s\n", g_case.c_str());
}

const bool kReportsNamed = [] {
  __asan_set_error_report_callback(OnMemoryReport);
  __sanitizer_set_death_callback(OnDeath);
  return true;
}();
#endif

// ---- the module, as a host loads it ----------------------------------------

bool LoadAndRegister(const char* file) {
  HMODULE h = LoadLibraryW(Utf8ToUtf16(std::string(ZT_MODULE_DIR "/") + file).c_str());
  if (!h) return false;
  auto reg = reinterpret_cast<EntryNoArgs>(GetProcAddress(h, "DllRegisterServer"));
  return reg && reg() == S_OK;
}

using host_test::Query;

HRESULT SetSetting(IUnknown* object, const char16_t* name, const char16_t* value) {
  IZTProps* props = Query<IZTProps>(object, IID_IZTProps);
  if (!props) return E_NOINTERFACE;
  BSTR n = SysAllocString(name), v = SysAllocString(value);
  const HRESULT hr = props->PropsSet(n, v);
  SysFreeString(n);
  SysFreeString(v);
  props->Release();
  return hr;
}

// A deterministic generator: the same cases on every machine and library.
struct Draw {
  uint64_t state;
  explicit Draw(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t operator()(uint32_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((state >> 33) % n);
  }
};

// ---- the lists of the sweep --------------------------------------------------

const int32_t kWidths[] = {1, 2, 3, 5, 17, 64, 720, 721, 1920};
const int32_t kHeights[] = {1, 2, 3, 5, 6, 9, -1, -2, -3, -5, -6, -9, 576, 1080, -576, -1080};
const int32_t kInterlaces[] = {0, 1, 2, 3, 4, 5, 0x100, 0x200, -1, 6, 0x300};
const int32_t kScales[] = {0, 1, 2, 3, 4, 5, -1};
const int32_t kLayouts3D[] = {0, 0x200, 0x400, 0x1200, 0x1400};
constexpr int kTriples = 11 * 7 * 5;
constexpr int kCasesPerSize = 3;
static_assert(9 * 16 * kCasesPerSize >= kTriples, "every triple comes at least once");

// The frames a host makes and converts: a few sizes, progressive and both
// field orders (RGB also top-down).
struct SourceShape {
  int32_t width, height;
};
const SourceShape kSourceShapes[] = {{2, 2}, {64, 9}, {720, 576}, {1920, 1080}, {5, -3}, {17, 1}};
const int32_t kSourceInterlaces[] = {eKI_Progressive, eKI_Field1First, eKI_Field2First};

// The targets every pair meets, in turn.
struct TargetShape {
  int32_t width, height, interlace, scale, layout3D;
};
const TargetShape kPairTargets[] = {
    {64, -3, 1, 4, 0},    {2, 1, 3, 1, 0},        {720, 576, 2, 2, 0}, {1920, -1080, 1, 3, 0},
    {17, 5, 3, 0, 0x200}, {721, 6, 2, 4, 0x1200}, {1, 2, 0, 0, 0},     {5, 9, 5, 2, 0x400},
};

// Hints of the live getter.
const char16_t* const kHints[] = {
    u"",
    u"crop='10,10,10,10'",
    u"crop='1,0,0,1'",
    u"mirror=horz",
    u"mirror=vert",
    u"mirror=both",
    u"rotate=right",
    u"rotate=left",
    u"reverse=true",
    u"scaling_quality=9",
    u"crop='10,10,10,10' rotate=left",
    u"mirror=both rotate=right reverse=true",
    u"crop='100,3,7,200' mirror=vert scaling_quality=9",
};

// The picture sources of the factory road.
struct FactorySource {
  eZTCC fcc;
  int32_t width, height, interlace;
};
const FactorySource kRecordSources[] = {
    {eZTCC_UYVY, 720, 576, 2},   {eZTCC_RGB24, 2, 2, 3},    {eZTCC_I420, 64, 9, 1},        {eZTCC_RGB8, 720, 576, 2},
    {eZTCC_NV12, 1920, 1080, 1}, {eZTCC_YUY2, 17, 1, 3},    {eZTCC_RGB32, 1920, -1080, 3}, {eZTCC_v210, 64, 9, 2},
    {eZTCC_HDYC, 1920, 1080, 2}, {eZTCC_YV12, 720, 576, 3}, {eZTCC_ARGB32, 5, -3, 1},
};

// Field orders outside the enum too.
K_AV_PROPS Record(eZTCC fcc, int32_t w, int32_t h, int32_t interlace) {
  return host_test::Record(fcc, w, h, static_cast<eKInterlace>(interlace));
}

// ---- the checks --------------------------------------------------------------

bool IsRealHresult(HRESULT hr) {
  if (hr == S_OK || hr == S_FALSE) return true;
  // A primitive's status passed on unchanged: small negative (0xFFFFxxxx) or positive values.
  return hr < 0 && (static_cast<uint32_t>(hr) >> 16) != 0xFFFFu;
}

struct Findings {
  std::map<std::string, int> counts;
  std::vector<std::string> first;
  int calls = 0, frames = 0;
  void Add(const std::string& kind, const std::string& where) {
    if (++counts[kind] <= 3 && first.size() < 40) first.push_back(kind + ": " + where);
  }
  std::string Report() const {
    std::string text = std::to_string(calls) + " calls, " + std::to_string(frames) + " frames\n";
    for (const auto& [kind, n] : counts) text += "  " + kind + ": " + std::to_string(n) + "\n";
    for (const std::string& line : first) text += "  " + line + "\n";
    return text;
  }
};

// What a call gave: a result and a frame, checked against the contract a
// host relies on. The picture is read to its end, so a size the frame
// claims beyond its allocation is a sanitizer's finding too.
void CheckResult(HRESULT hr, IZTFrame* frame, const std::string& where, Findings& f) {
  ++f.calls;
  char code[16];
  std::snprintf(code, sizeof(code), "0x%08X", static_cast<uint32_t>(hr));
  if (!IsRealHresult(hr)) f.Add("raw status", std::string(code) + " from " + where);
  if (FAILED(hr)) {
    if (frame) f.Add("frame with a failure", std::string(code) + " from " + where);
    return;
  }
  if (!frame) {
    f.Add("success without a frame", std::string(code) + " from " + where);
    return;
  }
  ++f.frames;
  K_AV_PROPS got{};
  int32_t bytes = 0;
  int64_t address = 0;
  if (frame->ZTAVPropsGet(&got, nullptr) != S_OK || frame->ZTVideoGetBytes(&bytes, &address) != S_OK) {
    f.Add("frame unreadable", where);
    return;
  }
  const K_VID_PROPS& v = got.vidProps;
  const std::string gave = where + " gave " + Describe(v) + ", picture " + std::to_string(bytes) + " bytes";
  if (v.nWidth < 1 || v.nHeight == 0) {
    f.Add("record without a size", gave);
    return;
  }
  const int64_t minRow = MinRowBytes(v.fccType, v.nWidth);
  if (v.nRowBytes && minRow && Magnitude(v.nRowBytes) < minRow) f.Add("row step below the width", gave);
  // A record without a pixel format the module knows may come with no picture.
  const bool known = IsPlanar(v.fccType) || PackedBits(v.fccType) || v.fccType == eZTCC_v210 || v.fccType == eZTCC_r210;
  const int64_t needed = known || bytes > 0 ? PictureBytesOfRecord(v) : 0;
  if (bytes < needed || (bytes > 0 && !address))
    f.Add("picture smaller than its record", gave + ", needs " + std::to_string(needed));
  if (bytes > 0 && address) {
    const auto* p = reinterpret_cast<const volatile uint8_t*>(static_cast<intptr_t>(address));
    uint32_t sum = 0;
    for (int32_t i = 0; i < bytes; ++i) sum += p[i];
    (void)sum;
  }
}

void FillPicture(IZTFrame* frame, uint32_t seed) {
  int32_t bytes = 0;
  int64_t address = 0;
  if (frame->ZTVideoGetBytes(&bytes, &address) != S_OK || !address) return;
  auto* p = reinterpret_cast<uint8_t*>(static_cast<intptr_t>(address));
  Draw draw(seed);
  for (int32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(16 + draw(220));
}

// ---- the fixture ---------------------------------------------------------------

class HostConversionSweep : public testing::TestWithParam<int> {
 protected:
  // The sweep's devices get a sharing namespace of their own while it runs.
  static void SetUpTestSuite() {
    s_namespace = new host_test::SharingNamespace("host-sweep-" + std::to_string(::getpid()));
    s_registry = new TempRegistry();
    s_loaded = LoadAndRegister("ZTCore.so") && LoadAndRegister("ZTMedia.so");
  }
  static void TearDownTestSuite() {
    delete s_registry;
    s_registry = nullptr;
    delete s_namespace;
    s_namespace = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(s_loaded);
    ASSERT_EQ(
        CoCreateInstance(CLSID_ZTFactory, nullptr, CLSCTX_ALL, IID_IZTFactory, reinterpret_cast<void**>(&m_factory)),
        S_OK);
    std::lock_guard<std::mutex> lock(g_caseLock);
    g_memoryFindings.clear();
  }
  void TearDown() override {
    if (m_factory) m_factory->Release();
    SetCase("");
    std::lock_guard<std::mutex> lock(g_caseLock);
    for (const std::string& finding : g_memoryFindings) ADD_FAILURE() << finding;
  }

  eZTCC Target() const { return kFormats[GetParam()].fcc; }

  // A frame of the factory with a picture the module allocates, written
  // by the host; null (and the creation's result checked) when the format
  // makes no frame.
  IZTFrame* MakeSource(eZTCC fcc, int32_t w, int32_t h, int32_t interlace, Findings& f, std::string* name) {
    K_AV_PROPS p = Record(fcc, w, h, interlace);
    p.vidProps.nRowBytes = RowBytesFor(fcc, w);
    p.vidProps.nAspectX = 4;
    p.vidProps.nAspectY = 3;
    *name = Describe(p.vidProps);
    const std::string where = "ZTFrameCreateFromMem " + *name;
    SetCase(where);
    IZTFrame* frame = nullptr;
    const HRESULT hr = m_factory->ZTFrameCreateFromMem(&p, 0, 0, 0, &frame, nullptr);
    CheckResult(hr, frame, where, f);
    if (FAILED(hr) || !frame) return nullptr;
    FillPicture(frame, static_cast<uint32_t>(fcc) ^ static_cast<uint32_t>(w * 31 + h * 7 + interlace));
    return frame;
  }

  void Convert(IZTFrame* source, const std::string& from, const K_AV_PROPS& target, Findings& f) {
    const std::string where = "ZTConvert " + from + " -> " + Describe(target.vidProps);
    SetCase(where);
    IZTFrame* out = nullptr;
    const HRESULT hr = source->ZTConvert(&target, &out, 0, nullptr, nullptr);
    CheckResult(hr, out, where, f);
    if (out) out->Release();
  }

  // A target record of the sweep of this format, cell i of the widths x
  // heights, turn k; its field order, scale and 3-D layout from a shuffle
  // of all their triples.
  K_AV_PROPS RecordOfCase(const std::vector<int>& triples, int cell, int k, Draw& draw) const {
    const int32_t w = kWidths[cell / 16], h = kHeights[cell % 16];
    const int triple = triples[static_cast<size_t>(cell * kCasesPerSize + k) % triples.size()];
    K_AV_PROPS t = Record(Target(), w, h, kInterlaces[triple % 11]);
    t.vidProps.eScaleType = static_cast<eKScaleType>(kScales[triple / 11 % 7]);
    t.vidProps.e3DFormat = static_cast<eK3DFormat>(kLayouts3D[triple / 77]);
    // The row step: the module's default, a host's own or a padded one.
    const uint32_t step = draw(4);
    if (step == 1 || step == 2) t.vidProps.nRowBytes = RowBytesFor(Target(), w);
    if (step == 3) t.vidProps.nRowBytes = RowBytesFor(Target(), w) + 64;
    static const int16_t kAspects[][2] = {{0, 0}, {16, 9}, {4, 3}};
    const uint32_t aspect = draw(3);
    t.vidProps.nAspectX = kAspects[aspect][0];
    t.vidProps.nAspectY = kAspects[aspect][1];
    return t;
  }

  std::vector<int> ShuffledTriples(Draw& draw) const {
    std::vector<int> triples(kTriples);
    for (int i = 0; i < kTriples; ++i) triples[static_cast<size_t>(i)] = i;
    for (int i = kTriples - 1; i > 0; --i) std::swap(triples[static_cast<size_t>(i)], triples[draw(i + 1)]);
    return triples;
  }

  IZTFactory* m_factory = nullptr;
  static host_test::SharingNamespace* s_namespace;
  static TempRegistry* s_registry;
  static bool s_loaded;
};

host_test::SharingNamespace* HostConversionSweep::s_namespace = nullptr;
TempRegistry* HostConversionSweep::s_registry = nullptr;
bool HostConversionSweep::s_loaded = false;

// Every source format, at every source shape and field order, into this
// format at two of the fixed targets each.
TEST_P(HostConversionSweep, EverySourceFormatIntoThisFormat) {
  Findings f;
  int turn = GetParam();
  for (const Format& source : kFormats)
    for (const SourceShape& shape : kSourceShapes)
      for (int32_t interlace : kSourceInterlaces) {
        std::string from;
        IZTFrame* frame = MakeSource(source.fcc, shape.width, shape.height, interlace, f, &from);
        if (!frame) continue;
        for (int n = 0; n < 2; ++n) {
          const TargetShape& ts = kPairTargets[turn++ % (sizeof(kPairTargets) / sizeof(kPairTargets[0]))];
          K_AV_PROPS t = Record(Target(), ts.width, ts.height, ts.interlace);
          t.vidProps.eScaleType = static_cast<eKScaleType>(ts.scale);
          t.vidProps.e3DFormat = static_cast<eK3DFormat>(ts.layout3D);
          Convert(frame, from, t, f);
        }
        frame->Release();
      }
  EXPECT_TRUE(f.counts.empty()) << "into " << kFormats[GetParam()].name << ": " << f.Report();
}

// Frames of the factory into every width x height of this format, each
// three times, with every field order, scale type and 3-D layout.
TEST_P(HostConversionSweep, FactoryFramesIntoEveryRecordOfThisFormat) {
  Findings f;
  Draw draw(0x5EED0100u + static_cast<uint64_t>(GetParam()));
  const std::vector<int> triples = ShuffledTriples(draw);
  constexpr int kSourceCount = static_cast<int>(sizeof(kRecordSources) / sizeof(kRecordSources[0]));
  IZTFrame* sources[kSourceCount] = {};
  std::string names[kSourceCount];
  for (int i = 0; i < kSourceCount; ++i) {
    const FactorySource& s = kRecordSources[i];
    sources[i] = MakeSource(s.fcc, s.width, s.height, s.interlace, f, &names[i]);
    ASSERT_NE(sources[i], nullptr) << names[i];
  }
  for (int cell = 0; cell < 9 * 16; ++cell)
    for (int k = 0; k < kCasesPerSize; ++k) {
      const K_AV_PROPS t = RecordOfCase(triples, cell, k, draw);
      const uint32_t s = draw(kSourceCount);
      Convert(sources[s], names[s], t, f);
    }
  for (IZTFrame* s : sources) s->Release();
  EXPECT_TRUE(f.counts.empty()) << "into " << kFormats[GetParam()].name << ": " << f.Report();
}

// The live source's PAL test pattern into every width x height of this
// format, each three times, with every field order, scale type and 3-D
// layout, and the crop, mirror, rotation and reverse hints. The device
// hands out each frame when asked (unpaced): no call waits on a clock.
TEST_P(HostConversionSweep, LiveFramesIntoEveryRecordOfThisFormat) {
  Findings f;
  Draw draw(0x5EED0200u + static_cast<uint64_t>(GetParam()));
  const std::vector<int> triples = ShuffledTriples(draw);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(kZTLiveVersionIndependentProgId, &clsid), S_OK);
  IUnknown* live = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&live)), S_OK);
  IZTDevice* device = Query<IZTDevice>(live, IID_IZTDevice);
  IZTSource* source = Query<IZTSource>(live, IID_IZTSource);
  ASSERT_TRUE(device && source);
  ASSERT_EQ(SetSetting(live, u"device_sharing", u"false"), S_OK);
  BSTR format = SysAllocString(u"format=PAL unpaced=1");
  ASSERT_EQ(device->DeviceSet(eZTDT_Video, 0, format), S_OK);
  SysFreeString(format);
  ASSERT_EQ(device->DeviceOpen(nullptr, nullptr), S_OK);
  constexpr int kHintCount = static_cast<int>(sizeof(kHints) / sizeof(kHints[0]));
  for (int cell = 0; cell < 9 * 16; ++cell)
    for (int k = 0; k < kCasesPerSize; ++k) {
      K_AV_PROPS t = RecordOfCase(triples, cell, k, draw);
      const char16_t* hint = kHints[draw(kHintCount)];
      const std::string where = "SourceFrameConvertedGet (live PAL UYVY 720 x 576 il 1) -> " + Describe(t.vidProps) +
                                " hints \"" + Utf16ToUtf8(hint) + "\"";
      SetCase(where);
      BSTR hints = *hint ? SysAllocString(hint) : nullptr;
      IZTFrame* out = nullptr;
      const HRESULT hr = source->SourceFrameConvertedGet(&t, 100'000'000, &out, hints);
      CheckResult(hr, out, where, f);
      if (out) out->Release();
      SysFreeString(hints);
    }
  device->DeviceClose();
  source->Release();
  device->Release();
  live->Release();
  EXPECT_TRUE(f.counts.empty()) << "into " << kFormats[GetParam()].name << ": " << f.Report();
}

INSTANTIATE_TEST_SUITE_P(Formats, HostConversionSweep, testing::Range(0, kFormatCount),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(kFormats[info.param].name);
                         });

}  // namespace
