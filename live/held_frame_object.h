#pragma once
// A frame object over bytes it holds (props, times, audio and picture), or
// over bytes another owner keeps in place for it (a slot of a shared frame
// ring). It answers IKFrameObject only, as a device plug-in's frames do; the
// live source makes it local through the core module. Header-only, so the
// test-pattern plug-in and the device-sharing proxy both build it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/media/core_module_interfaces.h"
#include "platform/com/object_base.h"

struct HeldFrameData {
  K_AV_PROPS props{};
  K_TIME time{};
  std::vector<uint8_t> audio;
  std::vector<uint8_t> video;
};

// Bytes the frame does not own: `keeper` keeps them mapped and unchanged
// until the frame goes, and lets them go then.
struct HeldFrameView {
  K_AV_PROPS props{};
  K_TIME time{};
  const uint8_t* audio = nullptr;
  size_t audioBytes = 0;
  const uint8_t* video = nullptr;
  size_t videoBytes = 0;
  std::shared_ptr<const void> keeper;
};

class HeldFrameObject : public ComObjectRoot, public IKFrameObject {
 public:
  using Interfaces = InterfaceMap<IKFrameObject>;
  static constexpr bool kHoldsModuleLock = false;

  // A new object with one reference, or null when memory runs out.
  static IKFrameObject* Create(HeldFrameData data) { return ComObject<HeldFrameObject>::New(std::move(data)); }
  // The same over borrowed bytes; on failure the keeper is let go at once.
  static IKFrameObject* CreateOver(HeldFrameView view) { return ComObject<HeldFrameObject>::New(std::move(view)); }
  HRESULT AVPropsGet(K_AV_PROPS* props) override {
    if (!props) return E_POINTER;
    *props = m_data.props;
    return S_OK;
  }
  HRESULT AVPropsSet(const K_AV_PROPS* props) override {
    if (!props) return E_POINTER;
    m_data.props = *props;
    return S_OK;
  }
  HRESULT TimeGet(K_TIME* time) override {
    if (!time) return E_POINTER;
    *time = m_data.time;
    return S_OK;
  }
  HRESULT TimeSet(const K_TIME* time) override {
    if (!time) return E_POINTER;
    m_data.time = *time;
    return S_OK;
  }
  HRESULT AudioRefGet(int32_t* bytes, int64_t* address) override {
    return Bytes(m_audio, m_audioBytes, bytes, address);
  }
  HRESULT VideoGetBytes(int32_t* bytes, int64_t* address) override {
    return Bytes(m_video, m_videoBytes, bytes, address);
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

 protected:
  explicit HeldFrameObject(HeldFrameData data)
      : m_data(std::move(data)),
        m_audio(m_data.audio.data()),
        m_audioBytes(m_data.audio.size()),
        m_video(m_data.video.data()),
        m_videoBytes(m_data.video.size()) {}
  explicit HeldFrameObject(HeldFrameView view)
      : m_audio(view.audio),
        m_audioBytes(view.audioBytes),
        m_video(view.video),
        m_videoBytes(view.videoBytes),
        m_keeper(std::move(view.keeper)) {
    m_data.props = view.props;
    m_data.time = view.time;
  }
  ~HeldFrameObject() = default;

 private:
  static HRESULT Bytes(const uint8_t* p, size_t n, int32_t* bytes, int64_t* address) {
    if (bytes) *bytes = static_cast<int32_t>(n);
    if (address) *address = n == 0 ? 0 : static_cast<int64_t>(reinterpret_cast<intptr_t>(p));
    return S_OK;
  }

  HeldFrameData m_data;  // props and time always; the bytes when owned
  const uint8_t* m_audio;
  size_t m_audioBytes;
  const uint8_t* m_video;
  size_t m_videoBytes;
  std::shared_ptr<const void> m_keeper;
};
