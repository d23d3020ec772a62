#pragma once
// Test support for the preview object: the core module registered once for
// the binary (its factory then kept, as the module keeps it), a private
// registry per test, null window and audio back-ends, and frames made by
// the core module.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/media/core_module_client.h"
#include "core/props/props_path.h"
#include "core/props/props_typed.h"
#include "device_stand_ins/audio/null/null_audio.h"
#include "platform/window/window_testing.h"
#include "preview/ztpreview.h"
#include "support/core_module_fixture.h"

namespace preview_test {

// The core module's factory, found through a registration that lives only
// as long as the lookup: the factory stays cached for the process.
inline IZTFactory* CoreFactory() {
  static IZTFactory* const factory = [] {
    ::setenv("ZT_AUDIO_BACKEND", "null", 0);
    CoreModuleRegistration core;
    GetCoreServiceObject();
    return GetCoreFactory();
  }();
  return factory;
}

template <class Fn>
bool Eventually(Fn fn, int ms = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!fn()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// 75% colour bars (Y, U, V), studio range.
struct Yuv {
  int y, u, v;
};
inline constexpr Yuv kBars[8] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                                 {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};
inline constexpr int kW = 64, kH = 36;

// Upper half left to right, lower half right to left, moved by `shift` bars.
inline int BarAt(int x, int y, int shift = 0) { return ((y < kH / 2 ? x / 8 : 7 - x / 8) + shift) % 8; }

inline std::vector<uint8_t> UyvyBars(int shift = 0) {
  std::vector<uint8_t> pixels(size_t(kW) * 2 * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; x += 2) {
      const Yuv c = kBars[BarAt(x, y, shift)];
      uint8_t* p = &pixels[size_t(y) * kW * 2 + size_t(x) * 2];
      p[0] = uint8_t(c.u);
      p[1] = uint8_t(c.y);
      p[2] = uint8_t(c.v);
      p[3] = uint8_t(c.y);
    }
  return pixels;
}

inline K_AV_PROPS BarsProps() {
  K_AV_PROPS p{};
  p.vidProps.fccType = eZTCC_UYVY;
  p.vidProps.nWidth = kW;
  p.vidProps.nHeight = kH;
  p.vidProps.nRowBytes = kW * 2;
  p.vidProps.eInterlace = eKI_Progressive;
  p.vidProps.nAspectX = 16;
  p.vidProps.nAspectY = 9;
  p.vidProps.dblRate = 25.0;
  return p;
}

inline K_AUD_PROPS Stereo16() { return K_AUD_PROPS{2, 48000, 16, 0}; }

// A frame of the core module: bars (unless withVideo is false) and, with
// audioSamples, 16-bit stereo audio of those samples.
inline ComPtr<IZTFrame> MakeFrame(bool withVideo, int32_t audioSamples, int32_t bLocked = 0, int32_t flags = 0,
                                  int shift = 0) {
  K_AV_PROPS props = withVideo ? BarsProps() : K_AV_PROPS{};
  std::vector<uint8_t> pixels = UyvyBars(shift);
  std::vector<int16_t> audio(size_t(audioSamples) * 2);
  for (size_t i = 0; i < audio.size(); ++i) audio[i] = int16_t((i * 37) % 2000 - 1000);
  if (audioSamples > 0) props.audProps = Stereo16();
  props.bLocked = bLocked;
  ComPtr<IZTFrame> frame;
  EXPECT_EQ(
      CoreFactory()->ZTFrameCreateFromMem(&props, withVideo ? reinterpret_cast<intptr_t>(pixels.data()) : 0,
                                          audioSamples, reinterpret_cast<intptr_t>(audio.data()), frame.Put(), nullptr),
      S_OK);
  if (frame && flags) {
    K_TIME t{};
    frame->ZTTimeGet(&t);
    t.eFFlags = eKFrameFlags(flags);
    frame->ZTTimeSet(&t);
  }
  return frame;
}

inline null_audio::EndpointConfig RenderEndpoint(const std::u16string& id, const std::u16string& name) {
  null_audio::EndpointConfig c;
  c.flow = eRender;
  c.id = id;
  c.name = name;
  c.mixFormat = null_audio::FloatFormat(2, 48000);
  return c;
}

// A fresh registry, the null window back-end with one monitor and one
// render endpoint "Speakers" as the default.
class PreviewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(CoreFactory(), nullptr);
    m_registry = std::make_unique<TempRegistry>();
    ASSERT_TRUE(ResetWindowBackend("null", nullptr));
    null_window::SetMonitors({{0, 0, 1920, 1080}});
    null_audio::Reset();
    null_audio::AddEndpoint(RenderEndpoint(u"spk", u"Speakers"));
    null_audio::SetDefault(eRender, u"spk");
  }
  void TearDown() override {
    null_audio::Reset();
    m_registry.reset();
  }

  // A new preview alone; its object for read-back.
  ComPtr<IKPreview> Create(CCoZTPreview** object = nullptr) {
    ComPtr<IKPreview> p;
    EXPECT_EQ(CreateZTPreview(nullptr, IID_IKPreview, p.PutVoid()), S_OK);
    if (object) *object = static_cast<CCoZTPreview*>(p.Get());
    return p;
  }

  std::unique_ptr<TempRegistry> m_registry;
};

inline ComPtr<IZTProps> PropsOf(IUnknown* o) { return QueryAs<IZTProps>(o); }

inline HRESULT Set(IZTProps* props, const char16_t* name, const char16_t* value) {
  BSTR n = SysAllocString(name), v = SysAllocString(value);
  const HRESULT hr = props->PropsSet(n, v);
  SysFreeString(n);
  SysFreeString(v);
  return hr;
}

inline std::u16string Get(IZTProps* props, const char16_t* name) {
  BSTR n = SysAllocString(name);
  BSTR v = nullptr;
  const HRESULT hr = props->PropsGet(n, &v);
  SysFreeString(n);
  std::u16string out = hr == S_OK && v ? std::u16string(v) : u"<none>";
  SysFreeString(v);
  return out;
}

// A statistic read as a 64-bit integer; -1 when absent.
inline int64_t Stat64(XMLParse::XMLNodeImpl* stat, const char16_t* key) {
  bool found = false;
  BSTR text = nullptr;
  XMLParse::PropsGetText(stat, &text, key, nullptr, &found);
  int64_t v = -1;
  if (found && text) v = std::stoll(std::string(text, text + SysStringLen(text)));
  SysFreeString(text);
  return v;
}

inline std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

}  // namespace preview_test
