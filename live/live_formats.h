/*
 * Declares the lock-guarded format store and a template base class that puts it behind a COM-style
 * interface. A call enters through IKFormatImpl, which turns away some unsuitable types, offers
 * input-type calls to the device and otherwise passes them to its own KLiveFormats. The free
 * functions work on the caller's records and touch neither the lock nor the stored state.
 */
#pragma once
// The live source's format state behind IZTFormat: per format type a list
// of selectable video and audio formats, the input, convert and override
// records, and the operations the frame road reads them through.
#include <vector>

#include "core/threads/rw_lock.h"
#include "live/device_interfaces.h"
#include "platform/base/hr_exception.h"

// Each public method takes the lock itself, so none of them may be called from code that already
// holds it. Copying is disabled, which keeps one lock tied to one set of records.
class KLiveFormats {
 public:
  KLiveFormats();  // LiveFormatStateInit
  KLiveFormats(const KLiveFormats&) = delete;
  KLiveFormats& operator=(const KLiveFormats&) = delete;

  // Call this before walking the indexes, not during the walk: it resets the list to the standard
  // entries.
  HRESULT VideoGetCount(eKFormatType type, int32_t* count);
  HRESULT VideoGetByIndex(eKFormatType type, int32_t index, K_VID_PROPS* props, BSTR* name);
  // Returns S_FALSE if the format was already set; the output type is refused because its format
  // is computed.
  HRESULT VideoSet(eKFormatType type, const K_VID_PROPS* props);
  HRESULT VideoGet(eKFormatType type, K_VID_PROPS* props, int32_t* index, BSTR* name);
  HRESULT AudioGetCount(eKFormatType type, int32_t* count);
  HRESULT AudioGetByIndex(eKFormatType type, int32_t index, K_AUD_PROPS* props, BSTR* name);
  HRESULT AudioSet(eKFormatType type, const K_AUD_PROPS* props);
  HRESULT AudioGet(eKFormatType type, K_AUD_PROPS* props, int32_t* index, BSTR* name);

  // Bit 0: the output video differs from the overridden input; bit 1: the audio differs.
  int32_t ComputeOutputAVProps(K_AV_PROPS* out);
  // Returns a copy, so the caller can use it without holding the lock.
  K_VID_PROPS OverrideVideo();

 private:
  void BuildVideoList(int32_t type);  // write lock held
  void BuildAudioList(int32_t type);
  // The caller must hold the lock, for reading or writing.
  int32_t ComputeLocked(K_AV_PROPS* out);

  CRWSynchroLiteRW m_lock{kLockSpinCount, true};
  // Indexed by eKFormatType and empty until a method first needs the list.
  std::vector<K_VID_PROPS> m_video[4];
  std::vector<K_AUD_PROPS> m_audio[4];
  // All zeros means nothing is specified yet, so an untouched convert or override record leaves
  // the input as it is.
  K_AV_PROPS m_input{};
  K_AV_PROPS m_convert{};
  K_VID_PROPS m_override{};
};

// Flags of what was applied: 1 field order, 2 aspect, 4 scale type, 8 rate, 16 RGB variant.
int32_t ApplyVideoOverride(K_VID_PROPS* target, const K_VID_PROPS* override);
K_VID_PROPS CompleteOutputVideoProps(const K_VID_PROPS* request, const K_VID_PROPS* base);
// Counted in characters, not bytes; a buffer passed to the two functions below needs at least this
// much room.
inline constexpr size_t kFormatNameChars = 128;
// Returns the buffer itself, or null if it is null. Null props are described like a zeroed record.
OLECHAR* DescribeVideoFormat(const K_VID_PROPS* props, OLECHAR* buffer);
OLECHAR* DescribeAudioFormat(const K_AUD_PROPS* props, OLECHAR* buffer);
// The 88 standard video formats and 191 audio formats of every list.
std::vector<K_VID_PROPS> StandardVideoList();
std::vector<K_AUD_PROPS> StandardAudioList();

// IKFormatImpl<T>: IZTFormat over T's KLiveFormats (T::Formats()); input-type
// calls go first to the device's IKDeviceFormat or IZTFormat (T::QueryDeviceInterface).
template <class T>
class IKFormatImpl : public IKDeviceFormat {
 public:
  HRESULT FormatVideoGetCount(eKFormatType t, int32_t* n) override {
    // Checked before forwarding, so the device never gets an out-of-range type through this call.
    if (t < 0 || t > 3) return E_INVALIDARG;
    HRESULT hr;
    if (Forward(t, &hr, [&](IZTFormat* d) { return d->FormatVideoGetCount(t, n); })) return hr;
    return m_formats.VideoGetCount(t, n);
  }
  HRESULT FormatVideoGetByIndex(eKFormatType t, int32_t i, K_VID_PROPS* p, BSTR* name) override {
    if (t < 0 || t > 3) return E_INVALIDARG;
    HRESULT hr;
    if (Forward(t, &hr, [&](IZTFormat* d) { return d->FormatVideoGetByIndex(t, i, p, name); })) return hr;
    return m_formats.VideoGetByIndex(t, i, p, name);
  }
  HRESULT FormatVideoSet(eKFormatType t, K_VID_PROPS* p) override {
    if (t == eKFT_Output) return E_INVALIDARG;
    HRESULT hr;
    // Once a device has answered, its result is final, even a failure, and m_formats is not
    // called. The local input record therefore does not follow formats set on the device.
    if (Forward(t, &hr, [&](IZTFormat* d) { return d->FormatVideoSet(t, p); })) return hr;
    return m_formats.VideoSet(t, p);
  }
  HRESULT FormatVideoGet(eKFormatType t, K_VID_PROPS* p, int32_t* i, BSTR* name) override {
    HRESULT hr;
    if (Forward(t, &hr, [&](IZTFormat* d) { return d->FormatVideoGet(t, p, i, name); })) return hr;
    return m_formats.VideoGet(t, p, i, name);
  }
  HRESULT FormatAudioGetCount(eKFormatType t, int32_t* n) override {
    if (t < 0 || t > 3) return E_INVALIDARG;
    HRESULT hr;
    if (Forward(t, &hr, [&](IZTFormat* d) { return d->FormatAudioGetCount(t, n); })) return hr;
    return m_formats.AudioGetCount(t, n);
  }
  HRESULT FormatAudioGetByIndex(eKFormatType t, int32_t i, K_AUD_PROPS* p, BSTR* name) override {
    if (t < 0 || t > 3) return E_INVALIDARG;
    HRESULT hr;
    if (Forward(t, &hr, [&](IZTFormat* d) { return d->FormatAudioGetByIndex(t, i, p, name); })) return hr;
    return m_formats.AudioGetByIndex(t, i, p, name);
  }
  HRESULT FormatAudioSet(eKFormatType t, K_AUD_PROPS* p) override {
    if (t == eKFT_Output) return E_INVALIDARG;
    HRESULT hr;
    if (Forward(t, &hr, [&](IZTFormat* d) { return d->FormatAudioSet(t, p); })) return hr;
    return m_formats.AudioSet(t, p);
  }
  HRESULT FormatAudioGet(eKFormatType t, K_AUD_PROPS* p, int32_t* i, BSTR* name) override {
    if (t == eKFT_Override) return E_INVALIDARG;
    HRESULT hr;
    if (Forward(t, &hr, [&](IZTFormat* d) { return d->FormatAudioGet(t, p, i, name); })) return hr;
    return m_formats.AudioGet(t, p, i, name);
  }

  // Gives direct access to the local state, without asking the device first.
  KLiveFormats& Formats() { return m_formats; }

 protected:
  // Protected, so an object exists only as part of a derived class.
  IKFormatImpl() = default;
  ~IKFormatImpl() = default;

 private:
  // Returns true if a device took the call, with its result in *hr; false means the caller must
  // use m_formats and *hr is not set.
  template <class F>
  bool Forward(eKFormatType t, HRESULT* hr, F&& call) {
    if (t != eKFT_Input) return false;
    // Valid only if T derives from IKFormatImpl<T>.
    T* self = static_cast<T*>(this);
    IZTFormat* device = nullptr;
    // The result is held as an IZTFormat pointer for both queries, so an IKDeviceFormat must be
    // usable as one.
    if (FAILED(self->QueryDeviceInterface(IID_IKDeviceFormat, reinterpret_cast<void**>(&device))) || !device) {
      device = nullptr;
      if (FAILED(self->QueryDeviceInterface(IID_IZTFormat, reinterpret_cast<void**>(&device))) || !device) return false;
    }
    *hr = HResultBarrier([&] { return call(device); });
    // Balances the reference gained from QueryDeviceInterface, so the device is looked up anew for
    // each call.
    device->Release();
    return true;
  }

  KLiveFormats m_formats;
};
