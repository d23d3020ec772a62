#include "live/devices/test_pattern_frame.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

// 75% bars in Y, U, V (BT.601 studio range): white, yellow, cyan, green, magenta, red, blue, black.
constexpr BYTE kBars[8][3] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44},  {112, 72, 58},
                              {84, 184, 198},  {65, 100, 212}, {35, 212, 114},  {16, 128, 128}};

class TestPatternFrame final : public IKFrameObject {
 public:
  TestPatternFrame(const K_VID_PROPS& format, const K_TIME& time, uint32_t counter, const K_AUD_PROPS& audioFormat,
                   std::vector<int16_t> audio)
      : m_time(time), m_audio(std::move(audio)) {
    m_props.vidProps = format;
    if (!m_audio.empty()) m_props.audProps = audioFormat;
    m_pixels.resize(static_cast<size_t>(format.nRowBytes) * static_cast<size_t>(format.nHeight));
    DrawTestPattern(m_pixels.data(), format.nWidth, format.nHeight, format.nRowBytes, counter);
  }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IKFrameObject) {
      *ppv = static_cast<IKFrameObject*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG Release() override {
    const LONG n = --m_refs;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT AVPropsGet(K_AV_PROPS* props) override {
    if (!props) return E_POINTER;
    *props = m_props;
    return S_OK;
  }
  HRESULT AVPropsSet(const K_AV_PROPS* props) override {
    if (!props) return E_POINTER;
    m_props = *props;
    return S_OK;
  }
  HRESULT TimeGet(K_TIME* time) override {
    if (!time) return E_POINTER;
    *time = m_time;
    return S_OK;
  }
  HRESULT TimeSet(const K_TIME* time) override {
    if (!time) return E_POINTER;
    m_time = *time;
    return S_OK;
  }
  HRESULT AudioRefGet(int32_t* bytes, int64_t* address) override {
    if (bytes) *bytes = static_cast<int32_t>(m_audio.size() * sizeof(int16_t));
    if (address) *address = m_audio.empty() ? 0 : static_cast<int64_t>(reinterpret_cast<intptr_t>(m_audio.data()));
    return S_OK;
  }
  HRESULT VideoGetBytes(int32_t* bytes, int64_t* address) override {
    if (bytes) *bytes = static_cast<int32_t>(m_pixels.size());
    if (address) *address = static_cast<int64_t>(reinterpret_cast<intptr_t>(m_pixels.data()));
    return S_OK;
  }
  HRESULT DataItemGet(int32_t, uint32_t*, int32_t*, int64_t*) override { return E_INVALIDARG; }
  HRESULT DataGet(uint32_t, BYTE*, int32_t, int32_t* bytes) override {
    if (bytes) *bytes = 0;
    return S_FALSE;
  }
  HRESULT DataSet(uint32_t, const BYTE*, int32_t) override { return E_NOTIMPL; }
  HRESULT Clone(eKFrameClone, eZTCC, IKFrameInternal** clone) override {
    if (clone) *clone = nullptr;
    return E_NOTIMPL;
  }
  HRESULT Cut(int32_t, const RECT*, IKFrameInternal** view) override {
    if (view) *view = nullptr;
    return E_NOTIMPL;
  }

 private:
  ~TestPatternFrame() = default;
  std::atomic<LONG> m_refs{1};
  K_AV_PROPS m_props{};
  K_TIME m_time{};
  std::vector<BYTE> m_pixels;
  std::vector<int16_t> m_audio;
};

}  // namespace

void DrawTestPattern(BYTE* p, int32_t width, int32_t height, int32_t rowBytes, uint32_t counter) {
  if (!p || width < 2 || height < 1) return;
  const int32_t marker = static_cast<int32_t>((counter * 8u) % static_cast<uint32_t>(width)) & ~1;
  for (int32_t y = 0; y < height; ++y) {
    BYTE* row = p + static_cast<ptrdiff_t>(y) * rowBytes;
    for (int32_t x = 0; x + 1 < width; x += 2) {
      const BYTE* bar = kBars[(static_cast<int64_t>(x) * 8) / width];
      BYTE luma = bar[0];
      if (y < kBlockSize && x / kBlockSize < kBlockCodeBits) {
        luma = ((counter >> (x / kBlockSize)) & 1u) ? 235 : 16;
      } else if (x >= marker && x < marker + 8) {
        luma = 235;
      }
      BYTE* px = row + static_cast<ptrdiff_t>(x) * 2;
      px[0] = y < kBlockSize ? 128 : bar[1];
      px[1] = luma;
      px[2] = y < kBlockSize ? 128 : bar[2];
      px[3] = luma;
    }
  }
}

IKFrameObject* CreateTestPatternFrame(const K_VID_PROPS& format, const K_TIME& time, uint32_t counter,
                                      const K_AUD_PROPS& audioFormat, std::vector<int16_t> audio) {
  return new (std::nothrow) TestPatternFrame(format, time, counter, audioFormat, std::move(audio));
}
