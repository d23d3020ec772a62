// ZTDevice_I.so: the test-pattern device plug-in. It lists a few devices
// per class, captures paced test-pattern frames for any number of readers,
// and takes behaviour switches in its property strings, so hosts and CI
// drive the live source without hardware.
//
// Switches (DeviceSet's and DeviceOpen's property strings, or PropsSet on
// the objects that answer IZTProps): format=PAL|NTSC|HD720-50p|HD1080-25p|
// HD1080-30p|HD1080-29p (29.97),
// stop_after=N (frames, then ERROR_TIMEOUT) with resume_after_msec=M, lose_after=N
// (device lost), forget_reader_once=1 (ERROR_NOT_FOUND once), empty=1
// (ERROR_EMPTY), reader_add_pending=1 (ReaderAdd answers ERROR_EMPTY once),
// late_msec=D (frames D ms after their due time), unpaced=1 (each reader's
// frames as fast as it asks, none dropped), audio=ltc|tone|none (48 kHz
// stereo 16-bit: the frame's own timecode as LTC, or a 1 kHz tone),
// ltc_start=HH:MM:SS:FF (the timecode of frame 0; above 45 frames a second
// FF counts pairs of frames), change_after=N with
// change_to=NAME (frames from N on in that format, at the device's pace; by
// default the next format of the list), queue_only=1 (the object answers
// IKLiveDeviceQueue instead of IKLiveDevice; a reader of id 0 is added on its
// first read), skip_frames=N (each reader's next frame comes N frames later,
// not flagged as a break: frames lost silently), clock=manual (before the
// first open: the device's clock stands until advance_usec=U moves it U
// microseconds, so a test paces the frames itself). Read-backs (PropsGet,
// AttributesGet): "waits" the first 64 waits the device was given,
// "wait_count" how many it was given in all, "last_wait" the latest,
// "blocked_reads" the reads waiting right now.
//
// The device's clock starts at its first DeviceOpen and runs on: a reader
// keeps its place across further opens, and a reader that joins, falls more
// than the queue behind, or comes back after a close resumes at the newest
// frame, its first frame flagged as a break. Timecodes run at the format's
// rate; above 45 frames a second two frames share one (frame pairs, told
// apart by eKTCF_Progressive_Even_Frame and _Odd_Frame, as LTC at half the
// rate carries them), and 29.97 counts drop-frame.
#include <ltc.h>

#include <algorithm>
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
#include "platform/com/static_class_factory.h"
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
constexpr int64_t kDefaultWait = 10'000'000;               // 1 s in 100-ns units
constexpr int64_t kQueueDepth = 8;                         // frames a reader may lag before the oldest go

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
  int16_t aspectX, aspectY;  // the picture's shape, as a real device labels it
};
constexpr FormatEntry kFormats[] = {{u"PAL", 720, 576, 25.0, eKI_Field1First, 4, 3},
                                    {u"NTSC", 720, 486, 30000.0 / 1001.0, eKI_Field2First, 4, 3},
                                    {u"HD720-50p", 1280, 720, 50.0, eKI_Progressive, 16, 9},
                                    {u"HD1080-25p", 1920, 1080, 25.0, eKI_Progressive, 16, 9},
                                    {u"HD1080-30p", 1920, 1080, 30.0, eKI_Progressive, 16, 9},
                                    {u"HD1080-29p", 1920, 1080, 30000.0 / 1001.0, eKI_Progressive, 16, 9}};

int64_t ToInt(const std::u16string& s) {
  int64_t v = 0;
  bool neg = false;
  size_t i = 0;
  if (i < s.size() && s[i] == u'-') neg = true, ++i;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9' && v < (int64_t{1} << 40); ++i) v = v * 10 + (s[i] - u'0');
  return neg ? -v : v;
}

constexpr int32_t kAudioRate = 48000;

// How a frame rate counts in timecode. LTC's frame field holds at most 39,
// so above 45 frames a second two frames share one timecode and LTC runs
// at half the rate; 29.97 (and its double) counts drop-frame.
struct TimecodeRate {
  int32_t fps = 25;  // timecode frames a second
  bool pairs = false;
  bool drop = false;
  double ltcRate = 25.0;  // LTC frames a second
};

TimecodeRate TimecodeRateOf(double rate) {
  const auto whole = static_cast<int32_t>(std::lround(rate));
  TimecodeRate r;
  r.pairs = whole > 45;
  r.fps = r.pairs ? whole / 2 : whole;
  if (r.fps < 1) r.fps = 1;
  r.drop = r.fps == 30 && std::fabs(rate - whole * 1000.0 / 1001.0) < 1e-3;
  r.ltcRate = r.pairs ? rate / 2 : rate;
  return r;
}

// Drop-frame skips frames 0 and 1 of every minute but each tenth.
constexpr int64_t kDropFramesPer10Min = 17982, kDropFramesPerMin = 1798;

int64_t TimecodeCount(const K_TIMECODE& tc, const TimecodeRate& r) {
  const int64_t minutes = int64_t{tc.nHours} * 60 + tc.nMinutes;
  int64_t count = (minutes * 60 + tc.nSeconds) * r.fps + tc.nFrames;
  if (r.drop) count -= 2 * (minutes - minutes / 10);
  return count;
}

K_TIMECODE TimecodeAtCount(int64_t count, const TimecodeRate& r) {
  const int64_t day = int64_t{24} * 3600 * r.fps - (r.drop ? 24 * 6 * 18 : 0);
  count %= day;
  if (r.drop) {
    const int64_t rest = count % kDropFramesPer10Min;
    count += 18 * (count / kDropFramesPer10Min) + (rest < 2 ? 0 : 2 * ((rest - 2) / kDropFramesPerMin));
  }
  K_TIMECODE tc{};
  tc.nFrames = static_cast<int32_t>(count % r.fps);
  const int64_t secs = count / r.fps;
  tc.nSeconds = static_cast<int32_t>(secs % 60);
  tc.nMinutes = static_cast<int32_t>((secs / 60) % 60);
  tc.nHours = static_cast<int32_t>((secs / 3600) % 24);
  return tc;
}

// The timecode of frame n of a stream that starts at `start`, with its flags.
K_TIMECODE TimecodeOfFrame(const K_TIMECODE& start, int64_t n, double rate) {
  const TimecodeRate r = TimecodeRateOf(rate);
  K_TIMECODE tc = TimecodeAtCount(TimecodeCount(start, r) + (r.pairs ? n / 2 : n), r);
  int32_t flags = r.fps == 24 ? eKTCF_Rate_24 : r.fps == 25 ? eKTCF_Rate_25 : r.fps == 30 ? eKTCF_Rate_30 : 0;
  if (r.drop) flags |= eKTCF_DropFrame;
  if (r.pairs) flags |= (n % 2) ? eKTCF_Progressive_Odd_Frame : eKTCF_Progressive_Even_Frame;
  tc.eTCFlags = static_cast<eKTimecodeFlags>(flags);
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

// One LTC frame of that timecode as libltc's 8-bit samples (centred on 128).
std::vector<ltcsnd_sample_t> EncodeLtcFrame(const K_TIMECODE& tc, const TimecodeRate& r) {
  const LTC_TV_STANDARD standard = r.fps == 25 ? LTC_TV_625_50 : r.fps == 24 ? LTC_TV_FILM_24 : LTC_TV_525_60;
  LTCEncoder* e = ltc_encoder_create(kAudioRate, r.ltcRate, standard, 0);
  if (!e) return {};
  // The drop-frame bit first: setting the time then computes the parity over it.
  LTCFrame frame{};
  ltc_encoder_get_frame(e, &frame);
  frame.dfbit = r.drop ? 1 : 0;
  ltc_encoder_set_frame(e, &frame);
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
  buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return buf;
}

// One frame of interleaved stereo 16-bit audio: the stream's LTC, or a tone.
// The LTC stream is cut at the frames' sample positions: at rates above 45
// one LTC frame spans two video frames.
std::vector<int16_t> FrameAudio(bool ltc, const K_TIMECODE& start, double rate, int64_t n) {
  const auto first = static_cast<int64_t>(std::llround(static_cast<double>(n) * kAudioRate / rate));
  const auto end = static_cast<int64_t>(std::llround(static_cast<double>(n + 1) * kAudioRate / rate));
  const auto samples = static_cast<int32_t>(end - first);
  std::vector<int16_t> out(static_cast<size_t>(samples) * 2, 0);
  if (ltc) {
    const TimecodeRate r = TimecodeRateOf(rate);
    const int64_t startCount = TimecodeCount(start, r);
    auto sampleOf = [&](int64_t j) {
      return static_cast<int64_t>(std::llround(static_cast<double>(j) * kAudioRate / r.ltcRate));
    };
    for (int64_t j = r.pairs ? n / 2 : n; sampleOf(j) < end; ++j) {
      const int64_t from = sampleOf(j), to = sampleOf(j + 1);
      if (to <= first) continue;
      const std::vector<ltcsnd_sample_t> buf = EncodeLtcFrame(TimecodeAtCount(startCount + j, r), r);
      for (int64_t s = std::max(from, first); s < std::min(to, end); ++s) {
        // A frame a sample short of its slot holds its last level.
        const size_t at = static_cast<size_t>(s - from);
        const int level = buf.empty() ? 128 : buf[std::min(at, buf.size() - 1)];
        const size_t i = static_cast<size_t>(s - first) * 2;
        out[i] = out[i + 1] = static_cast<int16_t>((level - 128) * 256);
      }
    }
  } else {
    const int64_t firstSample = first;
    for (int32_t i = 0; i < samples; ++i) {
      const double t = static_cast<double>(firstSample + i) / kAudioRate;
      const auto v = static_cast<int16_t>(std::lround(8000.0 * std::sin(2.0 * 3.14159265358979323846 * 1000.0 * t)));
      out[static_cast<size_t>(i) * 2] = out[static_cast<size_t>(i) * 2 + 1] = v;
    }
  }
  return out;
}

class PatternDevice : public ComObjectRoot,
                      public IZTDevice,
                      public IKLiveDevice,
                      public IKLiveDeviceQueue,
                      public IZTProps,
                      public IKAttributes,
                      public IZTFormat {
 public:
  explicit PatternDevice(REFCLSID clsid) : m_clsid(clsid), m_devices(DevicesOf(clsid)) { ++g_objects; }

  // A device answers either the pulled or the queued reader interface, and
  // the property interfaces only for the class that has them.
  bool Pulled() const { return !m_queueOnly; }
  bool Queued() const { return m_queueOnly; }
  bool HasProps() const { return m_clsid == kClassProps; }
  using Interfaces =
      InterfaceMap<InterfaceAs<IZTDevice, IID_IZTDevice>,
                   InterfaceIf<InterfaceAs<IKLiveDevice, IID_IKLiveDevice>, &PatternDevice::Pulled>,
                   InterfaceIf<InterfaceAs<IKLiveDeviceQueue, IID_IKLiveDeviceQueue>, &PatternDevice::Queued>,
                   InterfaceIf<InterfaceAs<IZTProps, IID_IZTProps>, &PatternDevice::HasProps>,
                   InterfaceIf<InterfaceAs<IZTProps, IID_IKDeviceProps>, &PatternDevice::HasProps>,
                   InterfaceAs<IKAttributes, IID_IKAttributes>, InterfaceAs<IZTFormat, IID_IZTFormat>,
                   InterfaceAs<IZTFormat, IID_IKDeviceFormat>>;
  // Made only by this module's class object; counted in g_objects, not in a module lock.
  static constexpr bool kHoldsModuleLock = false;

  // One set of IUnknown entries for all the interfaces (ComObject gives the bodies).
  HRESULT QueryInterface(REFIID riid, void** ppv) override = 0;
  ULONG AddRef() override = 0;
  ULONG Release() override = 0;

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
    if (!m_open) {
      if (!m_started) {
        m_started = true;
        m_originUnits = ClockUnits();
      } else {
        // Nothing was captured while closed: every reader resumes at the newest frame.
        MoveReadersOnLocked();
      }
      m_open = true;
    }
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
    const int64_t id = *reader;
    std::unique_lock<std::mutex> lock(m_lock);
    RecordWaitLocked(wait);
    // A wait of 0 or below is the default of at most 1 s: no reader blocks a close for ever.
    if (wait <= 0 || wait > kDefaultWait) wait = kDefaultWait;
    auto it = m_readers.find(id);
    if (it == m_readers.end()) return kNotFound;
    if (command && std::u16string(command) == u"remove_reader") {
      m_readers.erase(it);
      *reader = 0;
      m_cv.notify_all();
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
    while (true) {
      const int64_t period = PeriodUnits();  // a format set meanwhile may change it
      // The reader may have been removed while this read waited: it stays removed.
      it = m_readers.find(id);
      if (it == m_readers.end()) {
        *reader = 0;
        return kNotFound;
      }
      Clock::time_point wakeAt = deadline;
      if (m_open) {
        ReaderState& state = it->second;
        const int64_t now = ElapsedUnits();
        const int64_t newest = m_unpaced ? state.next : now / period;
        if (state.next < newest - kQueueDepth) {  // the queue keeps the newest frames
          state.next = newest - kQueueDepth;
          state.fresh = true;
        }
        if (m_loseAfter > 0 && state.next >= m_loseAfter) return kDeviceLost;
        const int64_t resumeUnits = m_stopAfter * period + m_resumeAfterMsec * 10'000;
        const bool stopped =
            m_stopAfter > 0 && state.next >= m_stopAfter && (m_resumeAfterMsec <= 0 || now < resumeUnits);
        if (stopped) {
          if (m_resumeAfterMsec > 0) wakeAt = std::min(wakeAt, RealTimeOf(resumeUnits, deadline));
        } else {
          const int64_t due = m_unpaced ? 0 : state.next * period + m_lateMsec * 10'000;
          if (now >= due || state.next < newest) break;
          wakeAt = std::min(wakeAt, RealTimeOf(due, deadline));
        }
      }
      if (Clock::now() >= deadline) return kTimeout;
      ++m_blockedReads;
      m_cv.wait_until(lock, wakeAt);
      --m_blockedReads;
    }
    ReaderState& state = it->second;
    const int64_t n = state.next++;
    K_TIME t{};
    t.rtStartTime = n * PeriodUnits();
    t.rtEndTime = (n + 1) * PeriodUnits();
    t.eFFlags = state.fresh ? eKFF_Break : eKFF_None;
    state.fresh = false;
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
    v.nAspectX = f.aspectX;
    v.nAspectY = f.aspectY;
    v.dblRate = f.rate;
    t.tcFrame = TimecodeOfFrame(m_ltcStart, n, f.rate);
    const int audioKind = m_audio;
    const K_TIMECODE ltcStart = m_ltcStart;
    // The frame is made outside the lock: readers draw side by side.
    lock.unlock();
    std::vector<int16_t> audio;
    K_AUD_PROPS a{};
    if (audioKind != 0) {
      try {
        audio = FrameAudio(audioKind == 1, ltcStart, f.rate, n);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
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
      m_cv.notify_all();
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
    // Before the first open the clock has not started: frame 0 comes first.
    m_readers[*reader] = ReaderState{m_open ? ElapsedUnits() / PeriodUnits() : 0, true};
  }
  HRESULT ReaderRemove(int64_t reader) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_readers.erase(reader);
    // A read waiting for that reader ends now.
    m_cv.notify_all();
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
    if (key == u"wait_count" || key == u"last_wait" || key == u"blocked_reads") {
      const int64_t number = key == u"wait_count" ? m_waitCount : key == u"last_wait" ? m_lastWait : m_blockedReads;
      *value = SysAllocString(Utf8ToUtf16(std::to_string(number)).c_str());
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
  HRESULT PropsOptionGetByIndex(BSTR, int32_t, BSTR*, BSTR*) override {
    return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
  }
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
        SetFormatLocked(i);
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

 protected:
  ~PatternDevice() { --g_objects; }

 private:
  static K_VID_PROPS FormatProps(size_t i) {
    K_VID_PROPS v{};
    v.fccType = eZTCC_UYVY;
    v.nWidth = kFormats[i].width;
    v.nHeight = kFormats[i].height;
    v.nRowBytes = kFormats[i].width * 2;
    v.eInterlace = kFormats[i].interlace;
    v.nAspectX = kFormats[i].aspectX;
    v.nAspectY = kFormats[i].aspectY;
    v.dblRate = kFormats[i].rate;
    return v;
  }

  void RecordWaitLocked(int64_t wait) {
    // Only the first waits are kept: a long run's memory stays flat.
    if (m_waits.size() < kKeptWaits) m_waits.push_back(wait);
    ++m_waitCount;
    m_lastWait = wait;
  }
  void MoveReadersOnLocked() {
    const int64_t newest = ElapsedUnits() / PeriodUnits();
    for (auto& [id, state] : m_readers) {
      if (state.next < newest) {
        state.next = newest;
        state.fresh = true;
      }
    }
  }
  // Another frame rate on a running clock: the frame number of now stays,
  // and every reader's next frame follows a break.
  void SetFormatLocked(size_t i) {
    if (i == m_format) return;
    if (!m_started) {
      m_format = i;
      return;
    }
    const int64_t newest = ElapsedUnits() / PeriodUnits();
    m_format = i;
    m_originUnits = ClockUnits() - newest * PeriodUnits();
    for (auto& [id, state] : m_readers) state.fresh = true;
  }

  int64_t PeriodUnits() const {
    const double period = 10'000'000.0 / kFormats[m_format].rate;
    return static_cast<int64_t>(period + 0.5);
  }
  // The device's clock in 100-ns units: the steady clock, or the manual one.
  int64_t ClockUnits() const {
    if (m_manualClock) return m_manualUnits;
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count() * 10;
  }
  int64_t ElapsedUnits() const { return ClockUnits() - m_originUnits; }
  // When the clock reaches that time since the origin; a manual clock never
  // gets there by itself (its advance wakes the readers), so the read's own deadline.
  Clock::time_point RealTimeOf(int64_t units, Clock::time_point deadline) const {
    if (m_manualClock) return deadline;
    return Clock::time_point(std::chrono::microseconds((m_originUnits + units) / 10));
  }
  void Apply(const OLECHAR* text) {
    for (const auto& [name, value] : ParseSwitches(text)) {
      if (name == u"format") {
        for (size_t i = 0; i < std::size(kFormats); ++i)
          if (value == kFormats[i].name) SetFormatLocked(i);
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
      } else if (name == u"unpaced") {
        m_unpaced = ToInt(value) != 0;
      } else if (name == u"change_after") {
        m_changeAfter = ToInt(value);
      } else if (name == u"change_to") {
        for (size_t i = 0; i < std::size(kFormats); ++i)
          if (value == kFormats[i].name) m_changeTo = i;
      } else if (name == u"queue_only") {
        m_queueOnly = ToInt(value) != 0;
      } else if (name == u"clock") {
        if (!m_started) m_manualClock = value == u"manual";
      } else if (name == u"skip_frames") {
        // Frames lost without a word, as some devices lose them: no break.
        const int64_t n = ToInt(value);
        if (n > 0) {
          for (auto& [id, state] : m_readers) state.next += n;
          m_cv.notify_all();
        }
      } else if (name == u"advance_usec") {
        const int64_t us = ToInt(value);
        if (m_manualClock && us > 0) {
          m_manualUnits += us * 10;
          m_cv.notify_all();
        }
      }
    }
  }

  const CLSID m_clsid;
  const std::vector<DeviceEntry> m_devices;
  std::mutex m_lock;
  std::condition_variable m_cv;
  int32_t m_chosen = -1;
  bool m_open = false;
  bool m_started = false;     // the clock runs from the first open on
  int64_t m_originUnits = 0;  // the clock's reading at frame 0
  bool m_manualClock = false;
  int64_t m_manualUnits = 0;
  size_t m_format = 0;
  int64_t m_lastReader = 0;
  struct ReaderState {
    int64_t next = 0;   // the frame number it reads next
    bool fresh = true;  // its next frame follows a gap (or is its first): a break
  };
  std::map<int64_t, ReaderState> m_readers;
  static constexpr size_t kKeptWaits = 64;
  std::vector<int64_t> m_waits;  // the first kKeptWaits
  int64_t m_waitCount = 0, m_lastWait = 0, m_blockedReads = 0;
  std::map<std::u16string, std::u16string> m_props;
  int64_t m_stopAfter = 0, m_resumeAfterMsec = 0, m_loseAfter = 0, m_lateMsec = 0, m_changeAfter = 0;
  size_t m_changeTo = SIZE_MAX;  // past the list: the format after the device's own
  std::atomic<bool> m_queueOnly{false};
  bool m_forgetOnce = false, m_empty = false, m_addPending = false, m_unpaced = false;
  int m_audio = 0;  // 0 none, 1 LTC, 2 tone
  K_TIMECODE m_ltcStart{};
};

// Makes the devices of one class; nothing is aggregated.
HRESULT CreatePatternDevice(REFCLSID clsid, REFIID riid, void** ppv) {
  if (clsid == kClassFailing) return E_ACCESSDENIED;
  ComObject<PatternDevice>* device = ComObject<PatternDevice>::New(clsid);
  if (!device) return E_OUTOFMEMORY;
  const HRESULT hr = device->QueryInterface(riid, ppv);
  device->Release();
  return hr;
}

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
  const CLSID served = clsid;
  auto* factory = ComObject<UnlockedClassFactory>::New(
      [served](IUnknown*, REFIID iid, void** out) { return CreatePatternDevice(served, iid, out); });
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}
