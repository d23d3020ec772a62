/*
 * Makes a placeholder picture and plays it as an endless run of timed frames with a moving light
 * bar. BuildNoSignalFrame takes the picture from a file, a bitmap resource or a colour,
 * RestartNoSignalGenerator from a given frame. Both stop the worker with Reset, set m_source and
 * m_format, then call Start. The worker reads those two without a lock, so they may change only
 * while it is stopped. Finished frames go through m_current, a single place guarded by m_frameLock
 * and signalled by m_ready, where WaitGeneratorFrame collects them.
 */
#include "live/no_signal.h"

#include <sys/stat.h>

#include <cmath>
#include <string>

#include "convert/colour_adjust.h"
#include "core/media/core_module_client.h"
#include "core/media/timecode_count.h"
#include "core/media/video_format.h"
#include "core/text/colour_text.h"
#include "live/bitmap_resource.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/sync/sleep.h"
#include "platform/com/task_memory.h"
#include "platform/process/module_file_name.h"
#include "platform/text/utf_convert.h"
#include "platform/threads/event.h"
#include "platform/threads/wait.h"
#include "platform/threads/waitable_timer.h"

namespace {

// One frame at 30000/1001 frames a second in 100-ns units, used when the format's rate gives no
// positive duration.
constexpr double kDefaultPeriod = 333666.6666666667;

// A named format is enough by itself; a custom or disabled one needs its size, row bytes and pixel
// type filled in. The height may be negative.
bool UsableVideo(const K_VID_PROPS& v) {
  return (v.eVideoFormat != eKVF_Custom && v.eVideoFormat != eKVF_Disabled) ||
         (v.nWidth >= 1 && v.nHeight != 0 && v.nRowBytes != 0 && v.fccType != 0);
}
bool UsableAudio(const K_AUD_PROPS& a) { return a.nChannels >= 1 && a.nSamplesPerSec >= 1 && a.nBitsPerSample != 0; }
// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int64_t RoundHalfAway(double v) { return static_cast<int64_t>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// Null and empty text answer false, so a missing picture is not taken for resource number 0.
bool AllDigits(const OLECHAR* s) {
  if (!s || !*s) return false;
  for (; *s; ++s)
    if (*s < u'0' || *s > u'9') return false;
  return true;
}

void MarkBreak(IZTFrame* frame) {
  K_TIME t{};
  if (SUCCEEDED(frame->ZTTimeGet(&t))) {
    SetBreak(&t);
    frame->ZTTimeSet(&t);
  }
}

}  // namespace

bool NoSignalPictureIsFile(const OLECHAR* picture) {
  if (!picture || picture[0] != u'/') return false;  // a URL never names a file here
  struct stat st {};
  // Only a regular file is a picture: a FIFO, device or folder would hang or mean nothing.
  return ::stat(Utf16ToUtf8(picture).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

HRESULT LoadPictureFrame(const OLECHAR* fileName, IZTFrame** out, const OLECHAR* propsText) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IKFrameService* service = GetCoreServiceObject();
  if (!service) return E_UNEXPECTED;
  // A null file name is passed on as an empty string, while null properties stay null.
  ScopedBstr name(SysAllocString(fileName ? fileName : u""));
  ScopedBstr props(propsText ? SysAllocString(propsText) : nullptr);
  IUnknown* object = nullptr;
  HRESULT hr = service->FrameFromFile(name.Get(), &object, props.Get());
  name.Reset();
  props.Reset();
  if (FAILED(hr)) return hr;
  if (!object) return E_UNEXPECTED;
  hr = object->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(out));
  // QueryInterface gave the caller a reference of its own, so this one is dropped whether or not
  // the query succeeded.
  object->Release();
  return hr;
}

HRESULT FrameFromBitmapResource(uint16_t id, IZTFrame** out, const OLECHAR* type) {
  if (!out) return E_POINTER;
  *out = nullptr;
  RegisterLiveResources();
  BITMAPINFOHEADER header{};
  BYTE* pixels = nullptr;
  HRESULT hr = LoadBitmapResource(GetCurrentModuleHandle(), id, type, &header, &pixels);
  if (FAILED(hr)) return hr;
  // Only uncompressed 24-bit and 32-bit bitmaps fit the two pixel types chosen below. From here on
  // the pixel buffer belongs to this function and is freed on each way out.
  if (header.biCompression != 0 || (header.biBitCount != 24 && header.biBitCount != 32)) {
    CoTaskMemFree(pixels);
    return E_FAIL;
  }
  K_AV_PROPS props{};
  props.vidProps.fccType = header.biBitCount == 32 ? eZTCC_RGB32 : eZTCC_RGB24;
  props.vidProps.nWidth = header.biWidth;
  // The sign is kept: in a bitmap header a positive height means rows stored bottom-up.
  props.vidProps.nHeight = header.biHeight;
  props.vidProps.nRowBytes = RowBytesOfProps(&props.vidProps);
  IZTFactory* factory = GetCoreFactory();
  if (!factory) {
    CoTaskMemFree(pixels);
    return E_UNEXPECTED;
  }
  hr = factory->ZTFrameCreateFromMem(&props, static_cast<int64_t>(reinterpret_cast<intptr_t>(pixels)), 0, 0, out,
                                     nullptr);
  CoTaskMemFree(pixels);
  return hr;
}

NoSignalGenerator::NoSignalGenerator() {
  // Failures here are not reported by the constructor; Start checks the handles and answers
  // E_OUTOFMEMORY.
  m_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_waitTimer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  m_clock = new KRateTimer();
  m_clock->AddRef();  // the count starts at 0: the generator holds the first reference
}

NoSignalGenerator::~NoSignalGenerator() {
  // The worker uses the clock and the event, so it has to end before they are released.
  Stop();
  if (m_clock) m_clock->Release();
  if (m_waitTimer) CloseHandle(m_waitTimer);
  if (m_ready) CloseHandle(m_ready);
}

// Stops the worker before releasing the source it clones from. The pending frame is dropped under
// the frame lock, since a caller may be in WaitGeneratorFrame, and the event is cleared with it so
// that no signal outlives its frame.
void NoSignalGenerator::Reset() {
  StopThread(&m_thread, INFINITE, false, false);
  if (m_source) {
    m_source->Release();
    m_source = nullptr;
  }
  CriticalSectionLock lock(m_frameLock);
  if (m_current) {
    m_current->Release();
    m_current = nullptr;
  }
  if (m_ready) ResetEvent(m_ready);
}

void NoSignalGenerator::Stop() { Reset(); }

HRESULT NoSignalGenerator::Start() {
  if (!m_ready || !m_waitTimer || !m_clock) return E_OUTOFMEMORY;
  const HRESULT hr = StartWorkerThread(&m_thread, this, &NoSignalGenerator::ThreadProc, 0);
  if (FAILED(hr)) return hr;
  // The loop waits for a wake before each frame; this gives the first, and after that the loop
  // wakes itself.
  WakeWorkerThread(&m_thread, nullptr);
  return S_OK;
}

// The format is settled in layers: a 1080 5994i default, then the loaded picture's own format,
// then the caller's video and audio, each taken only when usable. A loaded picture is converted to
// the result; otherwise a new frame is made from a colour or with no properties text.
HRESULT NoSignalGenerator::BuildNoSignalFrame(const K_AV_PROPS* props, const OLECHAR* picture, const OLECHAR* caption) {
  Reset();
  K_AV_PROPS format{};
  format.vidProps.eVideoFormat = eKVF_HD1080_5994i;
  IZTFrame* pictureFrame = nullptr;
  if (NoSignalPictureIsFile(picture)) {
    LoadPictureFrame(picture, &pictureFrame, nullptr);
  } else if (AllDigits(picture)) {
    uint32_t n = 0;
    // The loop stops once the number passes 0xFFFF, so a long digit string cannot overflow: the
    // largest value reached is 65535 * 10 + 9. An id of 65536 or more loads nothing.
    for (const OLECHAR* p = picture; *p && n <= 0xFFFF; ++p) n = n * 10 + static_cast<uint32_t>(*p - u'0');
    if (n <= 0xFFFF) FrameFromBitmapResource(static_cast<uint16_t>(n), &pictureFrame, u"CUSTOM");
  }
  if (pictureFrame) pictureFrame->ZTAVPropsGet(&format, nullptr);
  if (props) {
    if (UsableVideo(props->vidProps)) format.vidProps = props->vidProps;
    if (UsableAudio(props->audProps)) format.audProps = props->audProps;
  }
  if (format.vidProps.dblRate <= 0) format.vidProps.dblRate = 29.97;
  CompleteVideoProps(&format.vidProps, true);

  IZTFrame* source = nullptr;
  HRESULT hr = S_OK;
  if (pictureFrame) {
    hr = pictureFrame->ZTConvert(&format, &source, 0, nullptr, nullptr);
    pictureFrame->Release();
  } else {
    std::u16string propsText;
    // Parsing with two different defaults shows whether the text is a colour: unreadable text
    // returns each default and the results differ, while a real colour gives the same value twice.
    if (picture && *picture && ParseColour(picture, 0) == ParseColour(picture, 0xFFFFFFFFu))
      propsText = std::u16string(u"solid_color=") + picture;
    if (!UsableVideo(format.vidProps)) {
      format.vidProps.eVideoFormat = eKVF_HD1080_5994i;
      CompleteVideoProps(&format.vidProps, true);
    }
    IZTFactory* factory = GetCoreFactory();
    if (!factory) return E_UNEXPECTED;
    ScopedBstr text(propsText.empty() ? nullptr : SysAllocString(propsText.c_str()));
    hr = factory->ZTFrameCreateFromMem(&format, 0, 0, 0, &source, text.Get());
    text.Reset();
    // The caption is printed only on a generated frame; a picture loaded from a file or resource
    // is shown without it.
    if (SUCCEEDED(hr) && source && caption && *caption) {
      const ScopedBstr c(SysAllocString(caption));
      const ScopedBstr extra(SysAllocString(u"face='Consolas' bg-color='black(128)'"));
      source->ZTPrint(c.Get(), 2.0, nullptr, eZTTF_Center, extra.Get());
    }
  }
  if (FAILED(hr) || !source) {
    if (source) source->Release();
    return FAILED(hr) ? hr : E_UNEXPECTED;
  }
  // The source's reference passes to the generator. If Start then fails, the source stays here
  // until the next Reset.
  m_source = source;
  m_format = format;
  return Start();
}

HRESULT NoSignalGenerator::RestartNoSignalGenerator(IUnknown* frame) {
  Reset();
  IZTFrame* local = nullptr;
  MakeFrameLocal(frame, &local, false);
  if (!local) return E_ABORT;
  IZTFrame* copy = nullptr;
  // A full clone gives the generator its own frame, so the reference to the local one can go at
  // once.
  HRESULT hr = local->ZTClone(&copy, eKFC_Full, static_cast<eZTCC>(0));
  local->Release();
  if (FAILED(hr) || !copy) return FAILED(hr) ? hr : E_ABORT;
  // Only the interlace field is filled in; the format is then read back from the copy, so m_format
  // describes the frame as it is after the change.
  K_AV_PROPS oneField{};
  oneField.vidProps.eInterlace = eKI_DeinterlaceF1;
  copy->ZTAVPropsSet(&oneField, nullptr);
  copy->ZTAVPropsGet(&m_format, nullptr);
  m_source = copy;
  return Start();
}

// Hands over the latest frame together with its reference. A maxWait of 0 or below does not mean
// an endless wait here: it waits up to 5 seconds.
HRESULT NoSignalGenerator::WaitGeneratorFrame(IZTFrame** out, int64_t maxWait) {
  if (!out) return E_POINTER;
  *out = nullptr;
  DWORD r;
  if (maxWait > 0) {
    const LONGLONG due = -maxWait;
    SetWaitableTimer(m_waitTimer, &due, 0, nullptr, nullptr, FALSE);
    const HANDLE handles[2] = {m_ready, m_waitTimer};
    // Milliseconds, one second beyond the timer, in case the timer does not fire: 400000 waits 40
    // ms on the timer with a backstop of 1040.
    const int64_t backstop = maxWait / 10000 + 1000;
    r = WaitForMultipleObjects(2, handles, FALSE, static_cast<DWORD>(backstop > 0x7FFFFFFF ? 0x7FFFFFFF : backstop));
  } else {
    r = WaitForSingleObject(m_ready, 5000);
  }
  if (r != WAIT_OBJECT_0) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  CriticalSectionLock lock(m_frameLock);
  // Cleared under the same lock the worker sets it under, so event and frame change together. With
  // two waiters released by one signal, the later one finds no frame and gets E_ABORT.
  ResetEvent(m_ready);
  if (!m_current) return E_ABORT;
  *out = m_current;
  m_current = nullptr;
  return S_OK;
}

DWORD NoSignalGenerator::ThreadProc(void* owner) {
  // COM is initialised and released on the worker's own thread, around the whole loop.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  static_cast<NoSignalGenerator*>(owner)->RunLoop();
  CoUninitialize();
  return 0;
}

void NoSignalGenerator::RunLoop() {
  // Each start counts from 0 again, so times and timecodes begin anew; the bar's position is not
  // reset and carries on.
  m_counter = 0;
  m_calc.Clear();
  while (m_thread.m_bRun.load()) {
    WaitForSingleObject(m_thread.m_hWake, INFINITE);
    if (!m_thread.m_bRun.load()) break;
    if (!m_source) break;
    IZTFrame* copy = nullptr;
    if (FAILED(m_source->ZTClone(&copy, eKFC_Video, static_cast<eZTCC>(0))) || !copy) {
      // A failed clone has used no frame number yet, so the retry leaves no gap in the times.
      WakeWorkerThread(&m_thread, nullptr);
      continue;
    }
    const int64_t n = m_counter++;
    double period = FrameDurationFromRate(m_format.vidProps.dblRate, 0);
    if (!(period > 0)) period = kDefaultPeriod;
    K_TIME time{};
    // Both times are computed from the frame number, not by adding a rounded duration, so the
    // error does not build up and each end equals the next start. With the default period, frame 0
    // runs from 0 to 333667 and frame 1 from 333667 to 667333.
    time.rtStartTime = RoundHalfAway(static_cast<double>(n) * period);
    time.rtEndTime = RoundHalfAway(static_cast<double>(n + 1) * period);
    time.eFFlags = static_cast<eKFrameFlags>(n == 0 ? 1 : 0);
    time.tcFrame = TimecodeFromFrameCount(static_cast<uint32_t>(n + 1), m_format.vidProps.dblRate);
    copy->ZTTimeSet(&time);

    // The light bar: a strip half-way toward white, moving each frame.
    const int32_t width = m_format.vidProps.nWidth;
    // A 120th of the width, rounded up to a multiple of 8 pixels: 1920 gives 16, and 720 gives 6
    // and then 8.
    const int32_t barWidth = (width / 120 + 7) / 8 * 8;
    const RECT rect{m_barPosition, 0, m_barPosition + barWidth, 4096};
    IZTFrame* bar = nullptr;
    // The bar is drawn through the cut's video pointer and never copied back, so this relies on
    // the cut sharing its pixels with copy.
    if (SUCCEEDED(copy->ZTCut(0, &rect, &bar)) && bar) {
      ZT_FRAME_INFO info{};
      if (SUCCEEDED(bar->ZTAllGet(&info)) && info.lpVideo)
        AdjustImageConstant(&info.avProps.vidProps, reinterpret_cast<uint8_t*>(static_cast<intptr_t>(info.lpVideo)),
                            0xFFFFFFFFu, 0.5);
      bar->Release();
    }
    m_barPosition += width >= 1280 ? 4 : 2;
    // At width 1920 the bar moves 4 pixels a frame and starts over after 481 frames.
    if (m_barPosition > width) m_barPosition = 0;

    if (UsableAudio(m_format.audProps)) {
      int32_t samples = 0;
      // The size is worked out from each frame's time because it need not be constant: 48000 Hz at
      // 29.97 is about 1601.6 samples a frame.
      const int64_t bytes = m_calc.AudioBytesForFrameTime(&m_format.audProps, &time, &samples);
      copy->ZTAudioSet(&m_format.audProps, static_cast<int32_t>(bytes), 0);
    }

    IKFrameObject* object = nullptr;
    if (FAILED(copy->QueryInterface(IID_IKFrameObject, reinterpret_cast<void**>(&object))) || !object) {
      copy->Release();
      continue;  // dropped; the next wake comes from outside
    }
    K_AV_PROPS props{};
    K_TIME paced{};
    object->AVPropsGet(&props);
    object->TimeGet(&paced);
    object->Release();
    // Holds the frame until its time has come. The wake handle is passed along, and the run flag
    // is tested straight after, so a frame paced during a stop is released and not published.
    PaceFrame(m_clock, &props.vidProps, &paced, &m_thread.m_hWake, 0);
    if (!m_thread.m_bRun.load()) {
      copy->Release();
      break;
    }
    {
      CriticalSectionLock lock(m_frameLock);
      // Nobody collected the previous frame, so it is replaced and the new one is marked with a
      // break for the gap. The worker never waits for a reader, and a slow one gets the newest
      // frame.
      if (m_current) {
        MarkBreak(copy);
        m_current->Release();
      }
      m_current = copy;
      SetEvent(m_ready);
    }
    WakeWorkerThread(&m_thread, nullptr);
  }
}
