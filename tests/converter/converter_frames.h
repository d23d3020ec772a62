#pragma once
// Frames and calls for the converter's tests: the linked-in core module
// serves the converter's own service object, so every frame is of one copy.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "converter/converter_object.h"
#include "converter/line_output.h"
#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "platform/com/bstr.h"
#include "support/core_module_fixture.h"

namespace converter_test {

inline IKFrameService* Service() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const CLSID* c : {&CLSID_ZTFactory, &CLSID_KFrameService}) {
      ComPtr<IUnknown> factory;
      if (SUCCEEDED(CoreModuleGetClassObject(*c, IID_IClassFactory, factory.PutVoid()))) {
        DWORD cookie = 0;
        CoRegisterClassObject(*c, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
      }
    }
  });
  return GetCoreServiceObject();
}

class Bstr {
 public:
  Bstr(const char16_t* text) : m_b(text ? SysAllocString(text) : nullptr) {}  // NOLINT: implicit by design
  ~Bstr() { SysFreeString(m_b); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return m_b; }  // NOLINT

 private:
  BSTR m_b;
};

inline K_VID_PROPS Yuy2(int32_t w, int32_t h, double rate, eKInterlace interlace = eKI_Progressive) {
  K_VID_PROPS v{};
  v.eVideoFormat = eKVF_Custom;
  v.fccType = eZTCC_YUY2;
  v.nWidth = w;
  v.nHeight = h;
  v.nRowBytes = RowBytesOfFourCC(eZTCC_YUY2, w);
  v.eInterlace = interlace;
  v.dblRate = rate;
  return v;
}

inline K_TIME Time(int64_t start, int64_t end, int32_t flags = 0) {
  K_TIME t{};
  t.rtStartTime = start;
  t.rtEndTime = end;
  t.eFFlags = static_cast<eKFrameFlags>(flags);
  return t;
}

inline uint8_t* Picture(IUnknown* frame, int32_t* bytes = nullptr) {
  ComPtr<IKFrameInternal> f = QueryAs<IKFrameInternal>(frame);
  int32_t n = 0;
  int64_t address = 0;
  if (f) f->VideoGetBytes(&n, &address);
  if (bytes) *bytes = n;
  return reinterpret_cast<uint8_t*>(address);
}

// A frame of the format at that time, its picture filled with fill.
inline ComPtr<IZTFrame> VideoFrame(const K_VID_PROPS& v, const K_TIME& t, uint8_t fill) {
  K_AV_PROPS p{};
  p.vidProps = v;
  ComPtr<IKFrameInternal> f;
  EXPECT_EQ(Service()->FrameCreateFromProps(&p, 0, 0, f.Put(), nullptr), S_OK);
  if (!f) return ComPtr<IZTFrame>();
  f->TimeSet(&t);
  int32_t bytes = 0;
  if (uint8_t* pic = Picture(f.Get(), &bytes)) std::memset(pic, fill, static_cast<size_t>(bytes));
  return QueryAs<IZTFrame>(f.Get());
}

inline void SetAudio(IZTFrame* f, const K_AUD_PROPS& a, const std::vector<int16_t>& samples) {
  ASSERT_EQ(f->ZTAudioSet(&a, static_cast<int32_t>(samples.size() * 2), reinterpret_cast<int64_t>(samples.data())),
            S_OK);
}

inline std::vector<int16_t> Audio16(IUnknown* frame) {
  ComPtr<IKFrameInternal> f = QueryAs<IKFrameInternal>(frame);
  int32_t bytes = 0;
  int64_t address = 0;
  if (f) f->AudioRefGet(&bytes, &address);
  std::vector<int16_t> v(static_cast<size_t>(bytes) / 2);
  if (bytes && address) std::memcpy(v.data(), reinterpret_cast<const void*>(address), v.size() * 2);
  return v;
}

inline K_TIME FrameTime(IUnknown* frame) {
  K_TIME t{};
  if (ComPtr<IKFrameInternal> f = QueryAs<IKFrameInternal>(frame)) f->TimeGet(&t);
  return t;
}

inline K_AV_PROPS FrameProps(IUnknown* frame) {
  K_AV_PROPS p{};
  if (ComPtr<IKFrameInternal> f = QueryAs<IKFrameInternal>(frame)) f->AVPropsGet(&p);
  return p;
}

// The 'SRMT' block: the source time the output came from; false without one.
inline bool SourceTime(IUnknown* frame, K_TIME* t) {
  ComPtr<IKFrameInternal> f = QueryAs<IKFrameInternal>(frame);
  int32_t bytes = 0;
  return f && f->DataGet(kFourCC_SRMT, reinterpret_cast<BYTE*>(t), sizeof(K_TIME), &bytes) == S_OK &&
         bytes == static_cast<int32_t>(sizeof(K_TIME));
}

struct Converter {
  Converter() {
    Service();
    IUnknown* raw = nullptr;
    EXPECT_EQ(CreateConverterObject(&raw), S_OK);
    unk = raw;
    unk->QueryInterface(IID_IZTConverter, conv.PutVoid());
    object = static_cast<CCoZTConverter*>(conv.Get());
  }
  struct Result {
    HRESULT hr;
    ComPtr<IZTFrame> out;
    int32_t rest;
  };
  // The queued form.
  Result Convert(const char16_t* line, IZTFrame* in, const K_AV_PROPS* target, const char16_t* props = nullptr) {
    Result r{E_FAIL, ComPtr<IZTFrame>(), -1};
    Bstr l(line), p(props);
    K_AV_PROPS copy{};
    if (target) copy = *target;
    IZTFrame* out = nullptr;
    r.hr = conv->ConverterFrameConvert(l, in, target ? &copy : nullptr, &out, &r.rest, p);
    r.out = ComPtr<IZTFrame>::Attach(out);
    return r;
  }
  ComPtr<IUnknown> unk;
  ComPtr<IZTConverter> conv;
  CCoZTConverter* object = nullptr;
};

inline K_AV_PROPS Target(const K_VID_PROPS& v, const K_AUD_PROPS& a = K_AUD_PROPS{}) {
  K_AV_PROPS p{};
  p.vidProps = v;
  p.audProps = a;
  return p;
}

}  // namespace converter_test
