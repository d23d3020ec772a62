// ZTDevice_I.so: the test-pattern device plug-in. It lists a few devices
// per class, captures paced test-pattern frames for any number of readers,
// and takes behaviour switches in its property strings, so hosts and CI
// drive the live source without hardware.
//
// Switches (DeviceSet's and DeviceOpen's property strings, or PropsSet on
// the objects that answer IZTProps): format=PAL|NTSC|HD720-50p|HD1080-25p,
// stop_after=N (frames, then ERROR_TIMEOUT) with resume_after_msec=M, lose_after=N
// (device lost), forget_reader_once=1 (ERROR_NOT_FOUND once), empty=1
// (ERROR_EMPTY), reader_add_pending=1 (ReaderAdd answers ERROR_EMPTY once),
// late_msec=D (frames D ms after their due time), audio=ltc|tone|none (48 kHz
// stereo 16-bit: the frame's own timecode as LTC, or a 1 kHz tone),
// ltc_start=HH:MM:SS:FF (the timecode of frame 0), change_after=N with
// change_to=NAME (frames from N on in that format, at the device's pace; by
// default the next format of the list), queue_only=1 (the object answers
// IKLiveDeviceQueue instead of IKLiveDevice; a reader of id 0 is added on its
// first read). "waits" reads back the waits the device was given (PropsGet).
#include <ltc.h>

#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "live/device_interfaces.h"
#include "live/devices/device_switches.h"
#include "live/devices/test_pattern_frame.h"
#include "core/props/node_interfaces.h"
#include "live/props_interfaces.h"
#include "platform/com/class_table.h"
#include "platform/text/utf_convert.h"

#define ZT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Clock = std::chrono::steady_clock;

constexpr CLSID kClassPatterns = {0x604BE365, 0xB73E, 0x4FCF, {0x88, 0xEA, 0x45, 0xFE, 0x1A, 0x2A, 0x0A, 0x0F}};
constexpr CLSID kClassProps = {0x604BE376, 0xB73E, 0x4FCF, {0x88, 0xEA, 0x45, 0xFE, 0x1A, 0x2A, 0x0A, 0x0F}};
constexpr CLSID kClassFailing = {0x604BE36A, 0xB73E, 0x4FCF, {0x88, 0xEA, 0x45, 0xFE, 0x1A, 0x2A, 0x0A, 0x0F}};
constexpr CLSID kClassDirectShow = {0x03AC4D14, 0x7C4C, 0x410C, {0x84, 0x29, 0xFC, 0x58, 0xBD, 0xB5, 0x4F, 0xFE}};
constexpr CLSID kClassRegistered = {0x5A7E0C11, 0x6C1D, 0x4E57, {0x9D, 0x2B, 0x3F, 0x00, 0xD1, 0xCE, 0x00, 0x01}};

constexpr HRESULT kTimeout = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
constexpr HRESULT kEmpty = HRESULT_FROM_WIN32(ERROR_EMPTY);
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
constexpr HRESULT kDeviceLost = HRESULT_FROM_WIN32(1167);  // ERROR_DEVICE_NOT_CONNECTED
constexpr int64_t kDefaultWait = 10'000'000;              // 1 s in 100-ns units
constexpr int64_t kQueueDepth = 8;                        // frames a reader may lag before the oldest go

std::atomic<LONG> g_objects{0};

struct DeviceEntry {
  std::u16string name;
  int32_t busy;
};

std::vector<DeviceEntry> DevicesOf(REFCLSID clsid) {
  if (clsid == kClassPatterns) {
    if (const char* names = std::getenv("ZT_DEVICE_I_NAMES")) {
      std::vector<DeviceEntry> list;
      std::u16string all = Utf8ToUtf16(names);
      size_t start = 0;
      while (start <= all.size()) {
        const size_t bar = all.find(u'|', start);
        const std::u16string one = all.substr(start, bar == std::u16string::npos ? std::u16string::npos : bar - start);
        if (!one.empty()) list.push_back({one, 0});
        if (bar == std::u16string::npos) break;
        start = bar + 1;
      }
      return list;
    }
    return {{u"ZT Pattern 1", 0}, {u"ZT Pattern 2", 1}, {u"ZT Pattern Shared", 0}};
  }
  if (clsid == kClassProps) return {{u"ZT Pattern Shared", 0}, {u"ZT Pattern Props", 0}};
  if (clsid == kClassDirectShow) return {{u"ZT DirectShow Camera", 0}, {u"Tessaly Capture", 0}};
  if (clsid == kClassRegistered) return {{u"ZT Registered Pattern", 0}};
  return {};
}

struct FormatEntry {
  const char16_t* name;
  int32_t width, height;
  double rate;
  eKInterlace interlace;
};
constexpr FormatEntry kFormats[] = {{u"PAL", 720, 576, 25.0, eKI_Field1First},
                                    {u"NTSC", 720, 486, 30000.0 / 1001.0, eKI_Field2First},
                                    {u"HD720-50p", 1280, 720, 50.0, eKI_Progressive},
                                    {u"HD1080-25p", 1920, 1080, 25.0, eKI_Progressive}};

int64_t ToInt(const std::u16string& s) {
  int64_t v = 0;
  bool neg = false;
  size_t i = 0;
  if (i < s.size() && s[i] == u'-') neg = true, ++i;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9' && v < (int64_t{1} << 40); ++i) v = v * 10 + (s[i] - u'0');
  return neg ? -v : v;
}

constexpr int32_t kAudioRate = 48000;

// The timecode of frame n counted from start at an integer frame rate.
K_TIMECODE TimecodeAt(const K_TIMECODE& start, int64_t n, int32_t fps) {
  const int64_t total = ((start.nHours * 60 + start.nMinutes) * 60 + start.nSeconds) * int64_t{fps} + start.nFrames + n;
  K_TIMECODE tc{};
  tc.nFrames = static_cast<int32_t>(total % fps);
  const int64_t secs = total / fps;
  tc.nSeconds = static_cast<int32_t>(secs % 60);
  tc.nMinutes = static_cast<int32_t>((secs / 60) % 60);
  tc.nHours = static_cast<int32_t>((secs / 3600) % 24);
  return tc;
}

K_TIMECODE ParseTimecode(const std::u16string& text) {
  K_TIMECODE tc{};
  int32_t parts[4] = {};
  int k = 0;
  for (size_t i = 0; i < text.size() && k < 4; ++i) {
    if (text[i] >= u'0' && text[i] <= u'9') {
      parts[k] = parts[k] * 10 + (text[i] - u'0');
      if (parts[k] > 1000) parts[k] = 1000;
    } else {
      ++k;
    }
  }
  tc.nHours = parts[0] % 24;
  tc.nMinutes = parts[1] % 60;
  tc.nSeconds = parts[2] % 60;
  tc.nFrames = parts[3];
  return tc;
}

// One frame of interleaved stereo 16-bit audio: the timecode as LTC, or a tone.
std::vector<int16_t> FrameAudio(bool ltc, const K_TIMECODE& tc, double fps, int64_t firstSample, int32_t samples) {
  std::vector<int16_t> out(static_cast<size_t>(samples) * 2, 0);
  if (ltc) {
    LTCEncoder* e = ltc_encoder_create(kAudioRate, fps, std::lround(fps) == 25 ? LTC_TV_625_50 : LTC_TV_525_60, 0);
    if (!e) return out;
    SMPTETimecode st{};
    std::memcpy(st.timezone, "+0000", 6);
    st.hours = static_cast<unsigned char>(tc.nHours);
    st.mins = static_cast<unsigned char>(tc.nMinutes);
    st.secs = static_cast<unsigned char>(tc.nSeconds);
    st.frame = static_cast<unsigned char>(tc.nFrames);
    ltc_encoder_set_timecode(e, &st);
    ltc_encoder_encode_frame(e);
    std::vector<ltcsnd_sample_t> buf(ltc_encoder_get_buffersize(e) + 16);
    const int n = ltc_encoder_copy_buffer(e, buf.data());
    ltc_encoder_free(e);
    for (int32_t i = 0; i < samples; ++i) {
      const int v = i < n ? (static_cast<int>(buf[static_cast<size_t>(i)]) - 128) * 256 : 0;
      out[static_cast<size_t>(i) * 2] = out[static_cast<size_t>(i) * 2 + 1] = static_cast<int16_t>(v);
    }
  } else {
    for (int32_t i = 0; i < samples; ++i) {
      const double t = static_cast<double>(firstSample + i) / kAudioRate;
      const auto v = static_cast<int16_t>(std::lround(8000.0 * std::sin(2.0 * 3.14159265358979323846 * 1000.0 * t)));
      out[static_cast<size_t>(i) * 2] = out[static_cast<size_t>(i) * 2 + 1] = v;
    }
  }
  return out;
}

class PatternDevice final : public IZTDevice,
                            public IKLiveDevice,
                            public IKLiveDeviceQueue,
                            public IZTProps,
                            public IKAttributes,
                            public IZTFormat {
 public:
  explicit PatternDevice(REFCLSID clsid) : m_clsid(clsid), m_devices(DevicesOf(clsid)) { ++g_objects; }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IZTDevice) {
      *ppv = static_cast<IZTDevice*>(this);
    } else if (riid == IID_IKLiveDevice && !m_queueOnly) {
      *ppv = static_cast<IKLiveDevice*>(this);
    } else if (riid == IID_IKLiveDeviceQueue && m_queueOnly) {
      *ppv = static_cast<IKLiveDeviceQueue*>(this);
    } else if ((riid == IID_IZTProps || riid == IID_IKDeviceProps) && m_clsid == kClassProps) {
      *ppv = static_cast<IZTProps*>(this);
    } else if (riid == IID_IKAttributes) {
      *ppv = static_cast<IKAttributes*>(this);
    } else if (riid == IID_IZTFormat || riid == IID_IKDeviceFormat) {
      *ppv = static_cast<IZTFormat*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG Release() override {
    const LONG n = --m_refs;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

  // IZTDevice
  HRESULT DeviceGetCount(eZTDeviceType t, int32_t* n) override {
    if (!n) return E_POINTER;
    if (t != eZTDT_Video) return E_NOTIMPL;
    *n = static_cast<int32_t>(m_devices.size());
    return S_OK;
  }
  HRESULT DeviceGetByIndex(eZTDeviceType t, int32_t i, BSTR* name, int32_t* busy) override {
    if (t != eZTDT_Video) return E_NOTIMPL;
    if (i < 0 || i >= static_cast<int32_t>(m_devices.size())) return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
    if (name) *name = SysAllocString(m_devices[static_cast<size_t>(i)].name.c_str());
    if (busy) *busy = m_devices[static_cast<size_t>(i)].busy;
    return S_OK;
  }
  HRESULT DeviceSet(eZTDeviceType t, int32_t i, BSTR params) override {
    if (t != eZTDT_Video) return E_NOTIMPL;
    if (i < 0 || i >= static_cast<int32_t>(m_devices.size())) return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
    std::lock_guard<std::mutex> lock(m_lock);
    m_chosen = i;
    Apply(params);
    return S_OK;
  }
  HRESULT DeviceGet(eZTDeviceType t, int32_t* i, BSTR* name) override {
    if (t != eZTDT_Video) return E_NOTIMPL;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_chosen < 0) return kEmpty;
    if (i) *i = m_chosen;
    if (name) *name = SysAllocString(m_devices[static_cast<size_t>(m_chosen)].name.c_str());
    return S_OK;
  }
  HRESULT DeviceShowProps(eZTDeviceType, BSTR, LONG) override { return E_NOTIMPL; }
  HRESULT DeviceOpen(BSTR, BSTR props) override {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_chosen < 0) return kEmpty;
    Apply(props);
    m_open = true;
    m_origin = Clock::now();
    m_cv.notify_all();
    return S_OK;
  }
  HRESULT DeviceClose() override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_open = false;
    m_cv.notify_all();
    return S_OK;
  }
  HRESULT DeviceGetInternal(eZTDeviceType, IUnknown** object) override {
    if (object) *object = nullptr;
    return E_NOTIMPL;
  }

  // IKLiveDevice
  HRESULT LiveDeviceReserved() override { return E_NOTIMPL; }
  HRESULT ReaderFrameGet(int64_t* reader, IUnknown** frame, int64_t wait, BSTR command) override {
    if (!reader || !frame) return E_POINTER;
    *frame = nullptr;
    std::unique_lock<std::mutex> lock(m_lock);
    m_waits.push_back(wait);
    // A wait of 0 or below is the default of at most 1 s: no reader blocks a close for ever.
    if (wait <= 0 || wait > kDefaultWait) wait = kDefaultWait;
    auto it = m_readers.find(*reader);
    if (it == m_readers.end()) return kNotFound;
    if (command && std::u16string(command) == u"remove_reader") {
      m_readers.erase(it);
      *reader = 0;
      return S_OK;
    }
    if (m_forgetOnce) {
      m_forgetOnce = false;
      m_readers.erase(it);
      *reader = 0;
      return kNotFound;
    }
    if (m_empty) return kEmpty;
    const auto deadline = Clock::now() + std::chrono::microseconds(wait / 10);
    const int64_t period = PeriodUnits();
    while (true) {
      if (!m_open) {
        if (!m_cv.wait_until(lock, deadline, [this] { return m_open; })) return kTimeout;
        continue;
      }
      const int64_t now = ElapsedUnits();
      int64_t& next = m_readers[*reader];
      const int64_t newest = now / period;
      if (next < newest - kQueueDepth) next = newest - kQueueDepth;  // the queue keeps the newest frames
      if (m_loseAfter > 0 && next >= m_loseAfter) return kDeviceLost;
      const bool stopped = m_stopAfter > 0 && next >= m_stopAfter &&
                           (m_resumeAfterMsec <= 0 || now < m_stopAfter * period + m_resumeAfterMsec * 10'000);
      if (stopped) {
        auto until = deadline;
        if (m_resumeAfterMsec > 0) {
          const auto resumeAt =
              m_origin + std::chrono::microseconds((m_stopAfter * period + m_resumeAfterMsec * 10'000) / 10);
          if (resumeAt < until) until = resumeAt;
        }
        m_cv.wait_until(lock, until);
        if (Clock::now() >= deadline) return kTimeout;
        continue;
      }
      const int64_t due = next * period + m_lateMsec * 10'000;
      if (now >= due || next < newest) break;
      const auto dueAt = m_origin + std::chrono::microseconds(due / 10);
      if (dueAt > deadline) {
        m_cv.wait_until(lock, deadline);
        return kTimeout;
      }
      m_cv.wait_until(lock, dueAt);
    }
    int64_t& next = m_readers[*reader];
    const int64_t n = next++;
    K_TIME t{};
    t.rtStartTime = n * PeriodUnits();
    t.rtEndTime = (n + 1) * PeriodUnits();
    t.eFFlags = static_cast<eKFrameFlags>(n == 0 ? 1 : 0);
    K_VID_PROPS v{};
    size_t format = m_format;
    if (m_changeAfter > 0 && n >= m_changeAfter)
      format = m_changeTo < std::size(kFormats) ? m_changeTo : (m_format + 1) % std::size(kFormats);
    const FormatEntry& f = kFormats[format];
    v.fccType = eZTCC_UYVY;
    v.nWidth = f.width;
    v.nHeight = f.height;
    v.nRowBytes = f.width * 2;
    v.eInterlace = f.interlace;
    v.dblRate = f.rate;
    const int32_t fps = static_cast<int32_t>(std::lround(f.rate));
    t.tcFrame = TimecodeAt(m_ltcStart, n, fps);
    std::vector<int16_t> audio;
    K_AUD_PROPS a{};
    if (m_audio != 0) {
      const auto first = static_cast<int64_t>(std::llround(static_cast<double>(n) * kAudioRate / f.rate));
      const auto end = static_cast<int64_t>(std::llround(static_cast<double>(n + 1) * kAudioRate / f.rate));
      audio = FrameAudio(m_audio == 1, t.tcFrame, f.rate, first, static_cast<int32_t>(end - first));
      a = K_AUD_PROPS{2, kAudioRate, 16, 3};
    }
    IKFrameObject* object = CreateTestPatternFrame(v, t, static_cast<uint32_t>(n), a, std::move(audio));
    if (!object) return E_OUTOFMEMORY;
    *frame = object;
    return S_OK;
  }
  // IKLiveDeviceQueue: hosts of this form never call ReaderAdd, so an
  // unknown id of 0 becomes a new reader.
  HRESULT LiveDeviceQueueReserved() override { return E_NOTIMPL; }
  HRESULT QueueFrameGet(int64_t* reader, int64_t wait, IUnknown** frame, int32_t remove) override {
    if (!reader || !frame) return E_POINTER;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (*reader == 0 && remove == 0) AddReaderLocked(reader);
    }
    if (remove != 0) {
      *frame = nullptr;
      std::lock_guard<std::mutex> lock(m_lock);
      m_readers.erase(*reader);
      *reader = 0;
      return S_OK;
    }
    return ReaderFrameGet(reader, frame, wait, nullptr);
  }

  HRESULT ReaderAdd(int64_t* reader) override {
    if (!reader) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_addPending) {
      m_addPending = false;
      return kEmpty;
    }
    AddReaderLocked(reader);
    return S_OK;
  }
  void AddReaderLocked(int64_t* reader) {
    *reader = ++m_lastReader;
    m_readers[*reader] = m_open ? ElapsedUnits() / PeriodUnits() : 0;
  }
  HRESULT ReaderRemove(int64_t reader) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_readers.erase(reader);
    return S_OK;
  }
  HRESULT ProcessAttach(DWORD) override { return S_OK; }
  HRESULT ProcessDetach(DWORD) override { return S_OK; }

  // IZTProps (the props class only)
  HRESULT PropsSet(BSTR name, BSTR value) override {
    if (!name) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_lock);
    const std::u16string text = std::u16string(name) + u"='" + (value ? value : u"") + u"'";
    Apply(text.c_str());
    m_props[name] = value ? value : u"";
    return S_OK;
  }
  HRESULT PropsGet(BSTR name, BSTR* value) override { return ReadBack(name, value); }
  HRESULT ReadBack(const OLECHAR* name, BSTR* value) {
    if (!value) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    const std::u16string key = name ? name : u"";
    if (key == u"waits") {
      std::u16string all;
      for (int64_t w : m_waits) all += (all.empty() ? u"" : u",") + Utf8ToUtf16(std::to_string(w));
      *value = SysAllocString(all.c_str());
      return S_OK;
    }
    auto it = m_props.find(key);
    if (it == m_props.end()) return S_FALSE;
    *value = SysAllocString(it->second.c_str());
    return S_OK;
  }
  HRESULT PropsGetCount(BSTR, int32_t* n) override {
    if (!n) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    *n = static_cast<int32_t>(m_props.size());
    return S_OK;
  }
  HRESULT PropsGetByIndex(BSTR, int32_t, BSTR*, BSTR*, LONG*) override { return E_NOTIMPL; }
  HRESULT PropsRemove(BSTR) override { return E_NOTIMPL; }
  HRESULT PropsInfoGet(BSTR, eKInfoType, BSTR*) override { return S_FALSE; }
  HRESULT PropsOptionGetCount(BSTR, int32_t* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  HRESULT PropsOptionGetByIndex(BSTR, int32_t, BSTR*, BSTR*) override { return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX); }
  HRESULT PropsOptionSetByIndex(BSTR, int32_t) override { return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX); }
  HRESULT PropsOptionGet(BSTR, int32_t* i, BSTR*, BSTR*) override {
    if (i) *i = -1;
    return S_OK;
  }

  // IKAttributes: the same switches and read-back (slot 7 sets, slot 12 reads).
  HRESULT AttributesGetCount(LONG* count) override {
    if (!count) return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    *count = static_cast<LONG>(m_props.size());
    return S_OK;
  }
  HRESULT AttributesGetByIndex(LONG, BSTR*, BSTR*) override { return E_NOTIMPL; }
  HRESULT AttributesRemove(LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT AttributesRemoveAll() override { return E_NOTIMPL; }
  HRESULT AttributesSet(LPCOLESTR path, LPCOLESTR text) override {
    if (!path) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_lock);
    const std::u16string pair = std::u16string(path) + u"='" + (text ? text : u"") + u"'";
    Apply(pair.c_str());
    m_props[path] = text ? text : u"";
    return S_OK;
  }
  HRESULT AttributesSetBool(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
  HRESULT AttributesSetInt(LPCOLESTR, LONG) override { return E_NOTIMPL; }
  HRESULT AttributesSetDouble(LPCOLESTR, double) override { return E_NOTIMPL; }
  HRESULT AttributesGetOrDefault(LPCOLESTR, BOOL*, BSTR*) override { return E_NOTIMPL; }
  HRESULT AttributesGet(LPCOLESTR path, BSTR* text) override { return ReadBack(path, text); }
  HRESULT AttributesGetInt(LPCOLESTR, LONG*) override { return E_NOTIMPL; }
  HRESULT AttributesGetBool(LPCOLESTR, BOOL*) override { return E_NOTIMPL; }
  HRESULT AttributesGetDouble(LPCOLESTR, double*) override { return E_NOTIMPL; }
  HRESULT AttributesSetString(LPCOLESTR, LONG) override { return E_NOTIMPL; }
  HRESULT AttributesGetAll(BSTR*) override { return E_NOTIMPL; }
  HRESULT AttributesCopyGet(IKAttributes** copy) override {
    if (copy) *copy = nullptr;
    return E_NOTIMPL;
  }
  HRESULT AttributesCopyFrom(IKAttributes*, LONG) override { return E_NOTIMPL; }
  HRESULT AttributesInfoGetCount(LONG* count) override {
    if (count) *count = 0;
    return S_FALSE;
  }
  HRESULT AttributesInfoGetByIndex(LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT AttributesInfoGet(LPCOLESTR, LONG, BSTR*) override { return S_FALSE; }
  HRESULT AttributesSelectFromGet(LPCOLESTR, LPCOLESTR, LPCOLESTR, BSTR*) override { return E_NOTIMPL; }

  // IZTFormat: the device's input formats (the other types are the host's business).
  HRESULT FormatVideoGetCount(eKFormatType t, int32_t* n) override {
    if (!n) return E_POINTER;
    if (t != eKFT_Input) return E_INVALIDARG;
    *n = static_cast<int32_t>(std::size(kFormats));
    return S_OK;
  }
  HRESULT FormatVideoGetByIndex(eKFormatType t, int32_t i, K_VID_PROPS* p, BSTR* name) override {
    if (t != eKFT_Input || i < 0 || i >= static_cast<int32_t>(std::size(kFormats))) return E_INVALIDARG;
    if (p) *p = FormatProps(static_cast<size_t>(i));
    if (name) *name = SysAllocString(kFormats[i].name);
    return S_OK;
  }
  HRESULT FormatVideoSet(eKFormatType t, K_VID_PROPS* p) override {
    if (t != eKFT_Input || !p) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_lock);
    for (size_t i = 0; i < std::size(kFormats); ++i) {
      if (kFormats[i].width == p->nWidth && kFormats[i].height == p->nHeight &&
          std::fabs(kFormats[i].rate - p->dblRate) < 0.01) {
        if (m_format == i) return S_FALSE;
        m_format = i;
        return S_OK;
      }
    }
    return E_INVALIDARG;
  }
  HRESULT FormatVideoGet(eKFormatType t, K_VID_PROPS* p, int32_t* i, BSTR* name) override {
    if (t != eKFT_Input) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_lock);
    if (p) *p = FormatProps(m_format);
    if (i) *i = static_cast<int32_t>(m_format);
    if (name) *name = SysAllocString(kFormats[m_format].name);
    return S_OK;
  }
  HRESULT FormatAudioGetCount(eKFormatType, int32_t* n) override {
    if (!n) return E_POINTER;
    *n = 1;
    return S_OK;
  }
  HRESULT FormatAudioGetByIndex(eKFormatType, int32_t i, K_AUD_PROPS* p, BSTR* name) override {
    if (i != 0) return E_INVALIDARG;
    if (p) *p = K_AUD_PROPS{2, kAudioRate, 16, 3};
    if (name) *name = SysAllocString(u"48000 Hz, 2 Ch, 16-bit");
    return S_OK;
  }
  HRESULT FormatAudioSet(eKFormatType, K_AUD_PROPS*) override { return S_FALSE; }
  HRESULT FormatAudioGet(eKFormatType, K_AUD_PROPS* p, int32_t* i, BSTR* name) override {
    if (i) *i = 0;
    return FormatAudioGetByIndex(eKFT_Input, 0, p, name);
  }

 private:
  ~PatternDevice() { --g_objects; }

  static K_VID_PROPS FormatProps(size_t i) {
    K_VID_PROPS v{};
    v.fccType = eZTCC_UYVY;
    v.nWidth = kFormats[i].width;
    v.nHeight = kFormats[i].height;
    v.nRowBytes = kFormats[i].width * 2;
    v.eInterlace = kFormats[i].interlace;
    v.dblRate = kFormats[i].rate;
    return v;
  }

  int64_t PeriodUnits() const {
    const double period = 10'000'000.0 / kFormats[m_format].rate;
    return static_cast<int64_t>(period + 0.5);
  }
  int64_t ElapsedUnits() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_origin).count() * 10;
  }
  void Apply(const OLECHAR* text) {
    for (const auto& [name, value] : ParseSwitches(text)) {
      if (name == u"format") {
        for (size_t i = 0; i < std::size(kFormats); ++i)
          if (value == kFormats[i].name) m_format = i;
      } else if (name == u"stop_after") {
        m_stopAfter = ToInt(value);
      } else if (name == u"resume_after_msec") {
        m_resumeAfterMsec = ToInt(value);
      } else if (name == u"lose_after") {
        m_loseAfter = ToInt(value);
      } else if (name == u"forget_reader_once") {
        m_forgetOnce = ToInt(value) != 0;
      } else if (name == u"empty") {
        m_empty = ToInt(value) != 0;
      } else if (name == u"reader_add_pending") {
        m_addPending = ToInt(value) != 0;
      } else if (name == u"audio") {
        m_audio = value == u"ltc" ? 1 : value == u"tone" ? 2 : 0;
      } else if (name == u"ltc_start") {
        m_ltcStart = ParseTimecode(value);
      } else if (name == u"late_msec") {
        m_lateMsec = ToInt(value);
      } else if (name == u"change_after") {
        m_changeAfter = ToInt(value);
      } else if (name == u"change_to") {
        for (size_t i = 0; i < std::size(kFormats); ++i)
          if (value == kFormats[i].name) m_changeTo = i;
      } else if (name == u"queue_only") {
        m_queueOnly = ToInt(value) != 0;
      }
    }
  }

  std::atomic<LONG> m_refs{1};
  const CLSID m_clsid;
  const std::vector<DeviceEntry> m_devices;
  std::mutex m_lock;
  std::condition_variable m_cv;
  int32_t m_chosen = -1;
  bool m_open = false;
  Clock::time_point m_origin = Clock::now();
  size_t m_format = 0;
  int64_t m_lastReader = 0;
  std::map<int64_t, int64_t> m_readers;  // reader -> next frame number
  std::vector<int64_t> m_waits;
  std::map<std::u16string, std::u16string> m_props;
  int64_t m_stopAfter = 0, m_resumeAfterMsec = 0, m_loseAfter = 0, m_lateMsec = 0, m_changeAfter = 0;
  size_t m_changeTo = SIZE_MAX;  // past the list: the format after the device's own
  std::atomic<bool> m_queueOnly{false};
  bool m_forgetOnce = false, m_empty = false, m_addPending = false;
  int m_audio = 0;  // 0 none, 1 LTC, 2 tone
  K_TIMECODE m_ltcStart{};
};

class PatternFactory final : public IClassFactory {
 public:
  explicit PatternFactory(REFCLSID clsid) : m_clsid(clsid) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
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
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (m_clsid == kClassFailing) return E_ACCESSDENIED;
    PatternDevice* device = new (std::nothrow) PatternDevice(m_clsid);
    if (!device) return E_OUTOFMEMORY;
    const HRESULT hr = device->QueryInterface(riid, ppv);
    static_cast<IZTDevice*>(device)->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  ~PatternFactory() = default;
  std::atomic<LONG> m_refs{1};
  const CLSID m_clsid;
};

bool Served(REFCLSID clsid) {
  if (clsid == kClassDirectShow) {
    const char* on = std::getenv("ZT_DEVICE_I_DIRECTSHOW");
    return on && *on == '1';
  }
  return clsid == kClassPatterns || clsid == kClassProps || clsid == kClassFailing || clsid == kClassRegistered;
}

}  // namespace

ZT_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!Served(clsid)) return CLASS_E_CLASSNOTAVAILABLE;
  PatternFactory* factory = new (std::nothrow) PatternFactory(clsid);
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}
