/*
 * Turns captured audio packets into timecodes and stamps them on outgoing frames. The capture
 * thread's callback reduces a packet to 8-bit samples, feeds libltc's decoder and sets an event;
 * WaitLtcTimecode, called through StampLtcTimecode, takes one decoded timecode at a time. Decoding
 * begins only once a waiter has left its rate in m_heldRate. Two locks are in play: m_captureLock
 * guards the held rate and the capturing flag, m_holder.lock the decoder, and where both are
 * needed the capture lock is taken first. LtcCaptureSlot shares one capture between frame
 * productions through counted references.
 */
#include "live/ltc_capture.h"

#include <cmath>
#include <new>

#include "audio/device_list.h"
#include "platform/threads/event.h"
#include "platform/threads/waitable_timer.h"
#include "primitives/audio/signal_group.h"

namespace {

constexpr int kDecoderQueue = 32;
// Used by DecodeLtcPacket when the rate it is given is not above 0.
constexpr double kDefaultLtcRate = 25.0;

// LTC's frame field holds at most 39: above 45 frames a second a source
// sends LTC at half the rate, one LTC frame for each pair of video frames
// (the rule LtcFlagsFromRate's 0x100 speaks of).
inline bool PairedRate(double rate) { return std::lround(rate) >= 46; }

// libltc's samples are unsigned around 128; the conversions give signed ones.
inline uint8_t ToLtcSample(int32_t s8) { return uint8_t(s8 + 128); }

}  // namespace

// Rates from 46 up are halved before the lookup, so 50 gives the 25 bits plus 0x100 and 60 the 30
// bits plus 0x100. A base other than 24, 25 or 30 adds no rate bits: 48 is found as 24, but 47
// halves to 23 and yields 0x100 alone. Drop frame counts only with base 30. Bits are OR-ed into
// *flags, so what the caller had there stays.
int32_t LtcFlagsFromRate(int32_t rate, bool dropFrame, int32_t* flags) {
  int32_t bits = 0;
  int32_t base = rate;
  if (rate >= 46) {
    base = rate / 2;
    bits = 0x100;
  }
  switch (base) {
    case 24:
      bits |= eKTCF_Rate_24;
      break;
    case 25:
      bits |= eKTCF_Rate_25;
      break;
    case 30:
      bits |= eKTCF_Rate_30 | (dropFrame ? eKTCF_DropFrame : 0);
      break;
    default:
      break;
  }
  if (flags) *flags |= bits;
  return bits;
}

HRESULT ConvertLtcSamples(const K_AUD_PROPS* a, const BYTE* d, uint32_t b, std::vector<uint8_t>& out) {
  const int32_t bits = a ? a->nBitsPerSample : 0;
  const int32_t width = StorageBytesPerSample(bits, false);
  const int32_t channels = a ? a->nChannels : 0;
  // An unusable format or null data is not an error: the result is S_OK with no samples, which
  // DecodeLtcPacket tests for separately.
  if (!d || width <= 0 || channels <= 0 || !IsAudioPropsValid(a, true)) {
    out.clear();
    return S_OK;
  }
  const size_t frame = size_t(width) * size_t(channels);
  // The division drops a trailing partial frame: 10 bytes of 16-bit stereo, at 4 bytes a frame,
  // give 2 samples.
  const size_t count = b / frame;
  // The converters below take a 32-bit signed count.
  if (count > size_t(INT32_MAX)) return E_OUTOFMEMORY;
  try {
    out.resize(count);
    const int32_t n = int32_t(count);
    // Each sample is read at its real size: the first channel of every frame.
    auto at = [&](size_t i) { return d + i * frame; };
    if (bits == 16) {
      // The first channel is gathered into its own array with memcpy, since the converters want
      // consecutive samples and the packet's bytes need not be aligned for the sample type.
      std::vector<int16_t> first(count);
      for (size_t i = 0; i < count; ++i) std::memcpy(&first[i], at(i), 2);
      std::vector<int8_t> s8(count);
      ConvertS16ToS8Scaled(first.data(), s8.data(), n, 1, 8);
      for (size_t i = 0; i < count; ++i) out[i] = ToLtcSample(s8[i]);
    } else if (bits == -32) {
      std::vector<float> first(count);
      for (size_t i = 0; i < count; ++i) std::memcpy(&first[i], at(i), 4);
      std::vector<int8_t> s8(count);
      ConvertF32ToS8Scaled(first.data(), s8.data(), n, 1, -7);
      for (size_t i = 0; i < count; ++i) out[i] = ToLtcSample(s8[i]);
    } else if (bits == 32) {
      std::vector<int32_t> first(count);
      for (size_t i = 0; i < count; ++i) std::memcpy(&first[i], at(i), 4);
      // 32-bit audio goes down in two steps, to 16 bits and then to 8, the second step being the
      // same as for 16-bit input.
      std::vector<int16_t> s16(count);
      ConvertS32ToS16Scaled(first.data(), s16.data(), n, 16);
      std::vector<int8_t> s8(count);
      ConvertS16ToS8Scaled(s16.data(), s8.data(), n, 1, 8);
      for (size_t i = 0; i < count; ++i) out[i] = ToLtcSample(s8[i]);
    } else if (bits == 8) {
      // 8-bit audio is already unsigned around 128.
      for (size_t i = 0; i < count; ++i) out[i] = *at(i);
    } else if (bits == 24) {
      // The most significant byte of the little-endian sample.
      for (size_t i = 0; i < count; ++i) out[i] = ToLtcSample(int8_t(at(i)[2]));
    } else {
      out.clear();
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

KCaptureLTC::KCaptureLTC() {
  m_hTimecode = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_hWaitTimer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
}

KCaptureLTC::~KCaptureLTC() {
  // The capture thread calls into members that go away before the base does.
  KCaptureWASAPI::Close(false);
  LtcDecoderReset();
  if (m_hWaitTimer) CloseHandle(m_hWaitTimer);
  if (m_hTimecode) CloseHandle(m_hTimecode);
}

HRESULT KCaptureLTC::Create(KCaptureLTC** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  KCaptureLTC* p = new (std::nothrow) KCaptureLTC;
  if (!p) return E_OUTOFMEMORY;
  // No reference has been taken yet, so a half-built object is deleted directly and not released.
  if (!p->m_hTimecode || !p->m_hWaitTimer) {
    delete p;
    return E_OUTOFMEMORY;
  }
  p->AddRef();
  *out = p;
  return S_OK;
}

HRESULT KCaptureLTC::StartLtcCapture(const OLECHAR* name) {
  ScopedBstr fallback;
  if (!name || !*name) {
    EndpointFriendlyName(fallback.Put(), 1, nullptr, nullptr);
    if (!fallback || !*fallback.Get()) return VFW_E_NO_AUDIO_HARDWARE;
    name = fallback.Get();
  }
  {
    CriticalSectionLock lock(m_captureLock);
    // With the held rate at 0 the callback ignores packets, so audio arriving during the start is
    // not decoded at a rate left from an earlier run.
    m_heldRate = 0.0;
  }
  LtcDecoderReset();
  const HRESULT hr = Start(name, nullptr, nullptr, &KCaptureLTC::PacketCallback, this);
  fallback.Reset();
  if (SUCCEEDED(hr)) {
    // The flag is set only after a successful start; WaitLtcTimecode reads it to decide whether a
    // wait without limit can end at all.
    CriticalSectionLock lock(m_captureLock);
    m_bCapturing = true;
  }
  return hr;
}

bool KCaptureLTC::PacketCallback(void* context, const K_AUD_PROPS* format, const BYTE* data, uint32_t bytes) {
  return static_cast<KCaptureLTC*>(context)->LtcPacketCallback(format, data, bytes);
}

bool KCaptureLTC::LtcPacketCallback(const K_AUD_PROPS* format, const BYTE* data, uint32_t bytes) {
  // Held through decoding and SetEvent, so a packet cannot slip in between a waiter's failed read
  // and its ResetEvent.
  CriticalSectionLock lock(m_captureLock);
  // Nothing is decoded before a waiter has said which rate it wants.
  if (!(m_heldRate > 0)) return true;
  // The decoder is set up for the rate the waiter asked for.
  if (DecodeLtcPacket(m_heldRate, format, data, bytes) > 0) SetEvent(m_hTimecode);
  return true;
}

// Feeds one packet and returns how many timecodes can be read. A packet that gives no samples
// still returns the count, so the event is set again for frames queued earlier.
int32_t KCaptureLTC::DecodeLtcPacket(double rate, const K_AUD_PROPS* format, const BYTE* data, uint32_t bytes) {
  CriticalSectionLock lock(m_holder.lock);
  if (data && bytes && SUCCEEDED(ConvertLtcSamples(format, data, bytes, m_holder.samples)) &&
      !m_holder.samples.empty()) {
    const double f = rate > 0 ? rate : kDefaultLtcRate;
    const double ltcRate = PairedRate(f) ? f / 2 : f;
    // Audio samples per LTC frame, from the halved rate where frames are paired: 48000 Hz at 25 or
    // 50 gives 1920, and at 29.97 or 59.94 gives 1602. Results outside 1 to 1e7 become 0 and the
    // packet is not decoded.
    const double perFrame = std::round(double(format->nSamplesPerSec) / ltcRate);
    const int32_t spf = perFrame >= 1 && perFrame < 1e7 ? int32_t(perFrame) : 0;
    if (spf > 0) {
      if (!m_holder.decoder || spf != m_holder.samplesPerFrame) {
        // A new frame length needs a new decoder; frames still queued in the old one are lost. The
        // reset takes the holder lock a second time on this thread, so that lock has to be
        // recursive.
        LtcDecoderReset();
        m_holder.decoder = ltc_decoder_create(spf, kDecoderQueue);
        if (m_holder.decoder) m_holder.samplesPerFrame = spf;
      }
      // Kept also when the samples per frame stay (25 and 50 share them):
      // timecodes are read by the rate last asked for.
      if (m_holder.decoder) {
        m_holder.frameRate = f;
        // The position passed is that of the packet's first sample, counted since the last reset,
        // so it is advanced only after the write.
        ltc_decoder_write(m_holder.decoder, m_holder.samples.data(), m_holder.samples.size(),
                          ltc_off_t(m_holder.streamPosition));
        m_holder.streamPosition += int64_t(m_holder.samples.size());
      }
    }
  }
  if (!m_holder.decoder) return 0;
  const int32_t queued = ltc_decoder_queue_length(m_holder.decoder);
  // At a paired rate each queued LTC frame is worth two reads: 3 queued with a second half pending
  // makes 7.
  return (PairedRate(m_holder.frameRate) ? queued * 2 : queued) + (m_holder.pairPending ? 1 : 0);
}

// Leaves frameRate as it was; DecodeLtcPacket writes it again before a new decoder gets its first
// samples.
void KCaptureLTC::LtcDecoderReset() {
  CriticalSectionLock lock(m_holder.lock);
  if (m_holder.decoder) ltc_decoder_free(m_holder.decoder);
  m_holder.decoder = nullptr;
  m_holder.streamPosition = 0;
  m_holder.samplesPerFrame = -1;
  m_holder.pairPending = false;
}

// On S_FALSE *t is left untouched. At a paired rate one decoder frame serves two calls: the first
// reads it and stores a copy, the second returns that copy without touching the queue.
HRESULT KCaptureLTC::ReadLtcTimecode(K_TIMECODE* t) {
  CriticalSectionLock lock(m_holder.lock);
  if (!m_holder.decoder) return S_FALSE;
  // The second frame of a pair carries the pair's timecode again.
  if (m_holder.pairPending) {
    m_holder.pairPending = false;
    *t = m_holder.pairSecond;
    return S_OK;
  }
  LTCFrameExt frame{};
  if (ltc_decoder_read(m_holder.decoder, &frame) <= 0) return S_FALSE;
  SMPTETimecode tc{};
  ltc_frame_to_time(&tc, &frame.ltc, LTC_USE_DATE);
  t->nHours = tc.hours;
  t->nMinutes = tc.mins;
  t->nSeconds = tc.secs;
  t->nFrames = tc.frame;
  // Fractional rates are rounded to find their flags: 29.97 counts as 30, 59.94 as 60. Drop frame
  // comes from the LTC frame's own bit, not from the rate.
  const int32_t rate = int32_t(std::lround(m_holder.frameRate));
  const int32_t flags = LtcFlagsFromRate(rate, frame.ltc.dfbit != 0, nullptr) | eKTCF_SrcTC;
  t->eTCFlags = eKTimecodeFlags(flags);
  if (PairedRate(m_holder.frameRate)) {
    // The rate's 0x100 marks the first (even) frame of the pair; 0x200 the second.
    t->eTCFlags = eKTimecodeFlags(flags | eKTCF_Progressive_Even_Frame);
    m_holder.pairSecond = *t;
    m_holder.pairSecond.eTCFlags =
        eKTimecodeFlags((flags & ~eKTCF_Progressive_Even_Frame) | eKTCF_Progressive_Odd_Frame);
    m_holder.pairPending = true;
  }
  return S_OK;
}

HRESULT KCaptureLTC::WaitLtcTimecode(double rate, K_TIMECODE* timecode, int64_t maxWait, int64_t* value) {
  if (value) *value = 0;
  if (!timecode) return E_POINTER;
  {
    CriticalSectionLock lock(m_captureLock);
    // Stored before the read, so that even a call with maxWait 0 starts the decoding that later
    // calls draw on.
    m_heldRate = rate;
    const HRESULT hr = ReadLtcTimecode(timecode);
    if (hr == S_OK || maxWait == 0 || (maxWait < 0 && !m_bCapturing)) return hr;
    // The event is cleared under the capture lock, after the read found nothing. The wait itself
    // runs without the lock, because the callback needs it to decode and signal.
    ResetEvent(m_hTimecode);
  }
  DWORD woke;
  if (maxWait < 0) {
    woke = WaitForSingleObject(m_hTimecode, INFINITE);
  } else {
    // A negative due time is relative, in 100-ns units. The millisecond limit below is a backstop
    // 10 ms later: 5000000 arms the timer for 500 ms and the backstop for 510.
    const LONGLONG due = -maxWait;
    SetWaitableTimer(m_hWaitTimer, &due, 0, nullptr, nullptr, FALSE);
    const HANDLE handles[2] = {m_hTimecode, m_hWaitTimer};
    const int64_t ms = maxWait / 10000 + 10;
    woke = WaitForMultipleObjects(2, handles, FALSE, DWORD(ms < 0x7FFFFFFF ? ms : 0x7FFFFFFF));
  }
  if (woke != WAIT_OBJECT_0) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  // A wake does not promise a timecode: Close sets the event too, and another waiter may have read
  // first. The read then answers S_FALSE.
  CriticalSectionLock lock(m_captureLock);
  m_heldRate = rate;
  return ReadLtcTimecode(timecode);
}

void KCaptureLTC::Close(bool) {
  // The thread stops first: its callback takes the capture lock.
  KCaptureWASAPI::Close(false);
  CriticalSectionLock lock(m_captureLock);
  m_bCapturing = false;
  // Set under the capture lock, so a woken waiter cannot read until the decoder is gone. The event
  // is manual reset and stays set until a later wait clears it.
  SetEvent(m_hTimecode);
  LtcDecoderReset();
  m_heldRate = 0.0;
}

int32_t KCaptureLTC::DecoderSamplesPerFrame() {
  CriticalSectionLock lock(m_holder.lock);
  return m_holder.samplesPerFrame;
}

double KCaptureLTC::DecoderFrameRate() {
  CriticalSectionLock lock(m_holder.lock);
  return m_holder.frameRate;
}

KCaptureLTC* LtcCaptureSlot::Get() {
  CriticalSectionLock lock(m_lock);
  // The reference is added under the slot's lock, so Close cannot drop the last one between the
  // read and the AddRef.
  if (m_capture) m_capture->AddRef();
  return m_capture;
}

void LtcCaptureSlot::Close() {
  KCaptureLTC* capture = nullptr;
  {
    // The pointer is detached under the lock but closed outside it, so Get and frame productions
    // are not held up while the capture thread stops.
    CriticalSectionLock lock(m_lock);
    capture = m_capture;
    m_capture = nullptr;
  }
  if (capture) {
    capture->Close(false);
    capture->Release();
  }
}

void StampLtcTimecode(LtcCaptureSlot& slot, XMLParse::XMLNodeImpl* root, IZTFrame* frame, double rate,
                      int64_t duration) {
  if (!root || !frame) return;
  if (!XMLParse::PropsGetBool(root, u"ltc.enabled", false)) {
    KCaptureLTC* dropped = nullptr;
    {
      CriticalSectionLock lock(slot.m_lock);
      dropped = slot.m_capture;
      slot.m_capture = nullptr;
    }
    if (dropped) dropped->Release();
    return;
  }
  KCaptureLTC* capture = nullptr;
  {
    CriticalSectionLock lock(slot.m_lock);
    // Creating and starting happen under the slot's lock, so concurrent frame productions cannot
    // start two captures.
    if (!slot.m_capture) {
      KCaptureLTC* created = nullptr;
      if (SUCCEEDED(KCaptureLTC::Create(&created))) {
        ScopedBstr device;
        XMLParse::PropsGetText(root, device.Put(), u"ltc.audio_device", nullptr);
        const HRESULT hr = created->StartLtcCapture(device.Get());
        device.Reset();
        if (FAILED(hr)) {
          // Not retried on every frame.
          XMLParse::PropsSetBoolValue(root, u"ltc.enabled", false);
          created->Release();
        } else {
          slot.m_capture = created;
        }
      }
    }
    capture = slot.m_capture;
    // This frame's own reference keeps the capture alive through the wait below, even if the slot
    // is closed meanwhile.
    if (capture) capture->AddRef();
  }
  if (!capture) return;
  bool open;
  {
    // The device lock covers only the question whether the capture is open; holding it during the
    // wait would block whoever else needs the device.
    CriticalSectionLock lock(capture->DeviceLock());
    open = capture->IsOpen();
  }
  if (open && rate != 0) {
    K_TIME time{};
    if (SUCCEEDED(frame->ZTTimeGet(&time))) {
      // Without sync a 40 ms frame (400000) waits at most 20 ms, leaving the rest of its time for
      // other work.
      const int64_t wait = XMLParse::PropsGetBool(root, u"ltc.sync", false) ? 5000000 : duration / 2;
      // Starts from the frame's present timecode, and is written back only on S_OK; after a
      // timeout the frame keeps what it had.
      K_TIMECODE tc = time.tcFrame;
      if (capture->WaitLtcTimecode(rate, &tc, wait, nullptr) == S_OK) {
        time.tcFrame = tc;
        frame->ZTTimeSet(&time);
      }
    }
  }
  capture->Release();
}
