/*
 * Fills new channels of a frame with captured audio from the inserter's line. Under the device
 * lock, the frame's channel layout is widened, a frame without samples gets a block to write into,
 * and the call waits until the line holds as many samples as the frame. The listed channels are
 * then copied and the used samples leave the line. The line has a second lock, which is let go
 * during waits.
 */
#include "live/external_audio.h"

#include <algorithm>
#include <string>

#include "core/media/video_format.h"
#include "platform/base/hr_exception.h"
#include "platform/com/bstr.h"
#include "platform/threads/event.h"
#include "platform/threads/waitable_timer.h"

namespace {

// A frame without audio samples gets silence of its own span only when the
// span is longer than this (1 ms).
constexpr int64_t kMinimumSpan = 10000;

// The channel numbers of the list text that a frame can have: the others
// would ask the frame for channels it never gets.
IntList ParseInsertChannels(const OLECHAR* text) {
  // Text that does not parse gives an empty list, which selects the default placement. Entries out
  // of range are dropped singly: of 0, 20 and 3, only the 20 goes.
  IntList parsed, kept;
  if (text && *text && SUCCEEDED(ParseIntList(text, parsed)))
    for (int32_t c : parsed)
      if (c >= 0 && c < kMaxInsertChannels) kept.push_back(c);
  return kept;
}

// Copies the line's channel `source` into the frame's channel `target` (made
// when missing), in the frame's own sample format.
void CopyLineChannel(KAudioBuffer2& line, const K_AUD_PROPS& format, int32_t source, IZTFrame* frame, int32_t target) {
  int32_t bytes = 0;
  int64_t address = 0;
  if (FAILED(frame->ZTAudioChannelGetBytes(target, 1, &bytes, &address)) || !address || bytes <= 0) return;
  auto* block = reinterpret_cast<uint8_t*>(address);
  const int32_t width = StorageBytesPerSample(format.nBitsPerSample, false);
  if (width <= 0) return;
  const int64_t count = bytes / width;
  // Silence of the frame's depth: 0x80 for unsigned 8-bit samples.
  const uint8_t silence = AudioSilenceByte(format.nBitsPerSample);
  // A list can name more channels than the line has; the surplus ones are filled with silence.
  if (source >= line.ChannelCount()) {
    std::fill(block, block + bytes, silence);
    return;
  }
  const K_AUD_PROPS mono{1, format.nSamplesPerSec, format.nBitsPerSample, 0};
  if (line.ReadAudio(&mono, block, count, source, 1, false) < 0) std::fill(block, block + bytes, silence);
}

HRESULT InsertExternalAudioLocked(KAudioInserter* x, IZTFrame* f, const OLECHAR* t, int64_t w) {
  K_AV_PROPS fp{};
  int32_t n = 0;
  HRESULT hr = f->ZTAVPropsGet(&fp, &n);
  if (FAILED(hr)) return hr;
  K_TIME time{};
  f->ZTTimeGet(&time);
  const bool bare = !IsVideoPropsValid(&fp.vidProps) && n == 0;

  // The audio to insert: the frame's format with the capture's channels.
  K_AUD_PROPS capture = x->CaptureFormat();
  capture.nChannels = std::clamp(capture.nChannels, 0, kMaxInsertChannels);
  const bool frameAudio = IsAudioPropsValid(&fp.audProps, true);
  K_AUD_PROPS insert = capture;
  if (frameAudio) {
    insert = fp.audProps;
    insert.nChannels = capture.nChannels;
  }

  IntList list = ParseInsertChannels(t);
  if (frameAudio) {
    const int32_t own = std::min(fp.audProps.nChannels, kMaxInsertChannels);
    if (list.empty()) {
      // By default the external channels follow the frame's own.
      const int32_t shift = std::max(0, std::min(own, kMaxInsertChannels - insert.nChannels));
      // A stereo capture on a frame with 2 channels gives a shift of 2 and the list 2, 3. On a
      // frame with 16 the shift is 14, and the inserted pair pushes the frame's last two past the
      // limit.
      ChannelListOrAll(insert.nChannels, nullptr, list, nullptr);
      for (int32_t& c : list) c += shift;
    }
    // Entry i names the old channel for new channel i, with 0 standing in at added places. Two
    // channels and the list 2, 3 give 0, 1, 0, 0; the single entry 4 pads first and gives 0, 1, 0,
    // 0, 0.
    IntList map;
    for (int32_t c = 0; c < fp.audProps.nChannels; ++c) map.push_back(c);
    for (int32_t c : list) {
      while (int32_t(map.size()) < c) map.push_back(0);
      map.insert(map.begin() + c, 0);
    }
    if (map.size() > size_t(kMaxInsertChannels)) map.resize(size_t(kMaxInsertChannels));
    fp.audProps.nChannels = int32_t(map.size());
    ScopedBstr remap;
    hr = IntListToText(map, remap.Put());
    if (FAILED(hr)) return hr;
    hr = f->ZTAVPropsSet(&fp, remap.Get());
    if (FAILED(hr)) return hr;
  } else {
    fp.audProps = insert;
    int32_t largest = -1;
    // With a null text the entries already in list are kept and only the largest is found: a lone
    // 3 makes a frame of 4 channels. Without capture channels the call returns -1 and the frame
    // gets 0.
    if (ChannelListOrAll(insert.nChannels, nullptr, list, &largest) < 0) list.clear();
    fp.audProps.nChannels = std::min(largest + 1, kMaxInsertChannels);
  }

  if (n == 0) {
    int32_t samples = 0;
    if (time.rtEndTime - time.rtStartTime > kMinimumSpan)
      x->m_calc.AudioBytesForFrameTime(&fp.audProps, &time, &samples, time.rtEndTime - time.rtStartTime);
    else if (fp.vidProps.dblRate > 0)
      x->m_calc.AudioBytesForFrameRate(&fp.audProps, fp.vidProps.dblRate, &samples, false);
    else
      return E_INVALIDARG;
    n = samples;
    int64_t bytes = 0;
    if (IsAudioPropsValid(&fp.audProps, true))
      bytes = int64_t(n) * StorageBytesPerSample(fp.audProps.nBitsPerSample, false) * fp.audProps.nChannels;
    // The size is computed in 64 bits because ZTAudioSet takes 32; a larger block is refused, not
    // truncated.
    if (bytes > INT32_MAX) return E_OUTOFMEMORY;
    hr = f->ZTAudioSet(&fp.audProps, int32_t(bytes), 0);
    if (FAILED(hr)) return hr;
  }

  for (;;) {
    {
      CriticalSectionLock lock(x->m_insLock);
      KAudioBuffer2& line = x->m_line;
      // A line without a format has nothing to give yet, so the frame goes on without external
      // audio unless it is bare and the wait is negative.
      if (!line.HasChannels() && !(bare && w < 0)) {
        // The line collects from now on; this frame keeps its layout.
        line.ChangeFormat(&insert);
        break;
      }
      line.ChangeFormat(&insert);
      const int64_t held = line.GetSampleCount();
      if (held >= n) {
        // At a break, old audio is dropped down to 3 samples more than the frame needs: with 1600
        // needed and 5000 held, 3397 go and 1603 stay.
        if ((time.eFFlags & eKFF_Break) && held > int64_t(n) + 3) line.RemoveSamples(held - (int64_t(n) + 3));
        for (size_t i = 0; i < list.size(); ++i) CopyLineChannel(line, insert, int32_t(i), f, list[i]);
        // Removed once, after all listed channels were read, so the line's channels stay in step.
        line.RemoveSamples(n);
        break;
      }
      x->ExpectSamples(n);
    }
    DWORD woke;
    if (w > 0) {
      const LONGLONG due = -w;
      SetWaitableTimer(x->m_hWaitTimer, &due, 0, nullptr, nullptr, FALSE);
      const HANDLE handles[2] = {x->m_hData, x->m_hWaitTimer};
      // The timer, set anew on each pass, is the limit; the time-out is a later fallback, 1016 ms
      // for a wait of 166667 units. If both handles are signalled, the lower index wins, so the
      // data counts.
      woke = WaitForMultipleObjects(2, handles, FALSE, DWORD(std::min<int64_t>(w / 10000 + 1000, 0x7FFFFFFF)));
    } else {
      woke = WaitForSingleObject(x->m_hData, 1000);
    }
    if (woke != WAIT_OBJECT_0) {
      f->ZTAVPropsSet(&fp, nullptr);
      return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    }
  }
  f->ZTAudioChannelsUpdate();
  f->ZTAVPropsSet(&fp, nullptr);
  return S_OK;
}

}  // namespace

HRESULT InsertExternalAudio(KAudioInserter* inserter, IZTFrame* frame, const OLECHAR* channels, int64_t maxWait) {
  if (!inserter || !frame) return E_POINTER;
  return HResultBarrier([&] {
    // The capture device cannot be switched during an insertion.
    CriticalSectionLock lock(inserter->DeviceLock());
    return InsertExternalAudioLocked(inserter, frame, channels, maxWait);
  });
}

void ResetExtAudioBuffer(KAudioInserter* inserter) {
  if (!inserter) return;
  CriticalSectionLock lock(inserter->m_insLock);
  inserter->m_line.Reset();
  inserter->m_line.FlushAndShrink();
}

int32_t ChannelListOrAll(int32_t count, const OLECHAR* text, IntList& list, int32_t* largest) {
  if (count < 1) return -1;
  // A parse failure is not reported; if list is still empty afterwards, all count channels are
  // used.
  if (text && *text) ParseIntList(text, list);
  if (list.empty()) {
    for (int32_t c = 0; c < count; ++c) list.push_back(c);
    if (largest) *largest = count - 1;
  } else if (largest) {
    *largest = std::max(0, *std::max_element(list.begin(), list.end()));
  }
  return int32_t(list.size());
}

HRESULT IntListToText(const IntList& list, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (list.empty()) return E_INVALIDARG;
  return HResultBarrier([&] {
    std::u16string text;
    for (size_t i = 0; i < list.size(); ++i) {
      if (i) text += u", ";
      // Digits and sign are ASCII, so widening each char gives valid UTF-16.
      const std::string digits = std::to_string(list[i]);
      text.append(digits.begin(), digits.end());
    }
    *out = SysAllocStringLen(text.data(), UINT(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  });
}
