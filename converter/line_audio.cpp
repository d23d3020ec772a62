#include "converter/line_audio.h"

#include <algorithm>
#include <cstdlib>

#include "audio/audio_format.h"

namespace {

bool IsAudioValid(const K_AUD_PROPS& f) { return f.nChannels > 0 && f.nSamplesPerSec > 0 && f.nBitsPerSample != 0; }

constexpr HRESULT kNotEnoughQuota = static_cast<HRESULT>(0x80070718);

}  // namespace

int32_t LineAudioBytes(KConverterRC_AV& line) {
  const K_AUD_PROPS& f = line.lineAudio.Format();
  const int64_t channelBytes = line.lineAudio.HasData();
  const int32_t stored = LineStoredWidth(f.nBitsPerSample);
  const int32_t packed = StorageBytesPerSample(f.nBitsPerSample, false);
  const int64_t samples = stored ? channelBytes / stored : channelBytes;
  const int64_t bytes = samples * packed * (f.nChannels > 0 ? f.nChannels : 0);
  return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

HRESULT ConvertLineAudio(KConverterRC_AV& line, IKFrameInternal* frame, bool requireWhole) {
  if (!frame) return E_POINTER;
  const K_AUD_PROPS fmt = line.lineAudio.Format();
  if (!IsAudioValid(fmt)) return S_FALSE;
  K_TIME t{};
  K_AV_PROPS props{};
  HRESULT hr = frame->TimeGet(&t);
  if (FAILED(hr)) return hr;
  hr = frame->AVPropsGet(&props);
  if (FAILED(hr)) return hr;
  if ((t.eFFlags & 0x31) == 1) line.spanCalc.Clear();
  const int64_t have = line.lineAudio.GetSampleCount();
  int32_t want = 0;
  // A frame longer than the calculator's bound takes its whole span of
  // what the line holds: the sound of one long frame is not cut.
  int64_t own = 0;
  if (__builtin_sub_overflow(t.rtEndTime, t.rtStartTime, &own) || own < 0) own = 0;
  int64_t bytes = line.spanCalc.AudioBytesForFrameTime(&fmt, &t, &want, std::min(own, line.lineAudio.GetDuration()));
  if (have < want) {
    if (want - have < 32) {
      // The shortfall moves to the following frames.
      line.spanCalc.m_dblCarry += static_cast<double>(want - have) * 1e7 / fmt.nSamplesPerSec;
      bytes = LineAudioBytes(line);
      want = static_cast<int32_t>(have);
    } else if (requireWhole) {
      return kNotEnoughQuota;
    } else {
      want = static_cast<int32_t>(have);  // the block keeps the span's size: a zeroed tail
    }
  }
  // Never read more samples than the block holds.
  const int64_t frameBytes = static_cast<int64_t>(StorageBytesPerSample(fmt.nBitsPerSample, false)) * fmt.nChannels;
  if (frameBytes > 0 && want > bytes / frameBytes) want = static_cast<int32_t>(bytes / frameBytes);
  if (bytes > INT32_MAX) return E_OUTOFMEMORY;
  // The block is labelled with the line's format before it is made, so what
  // the read leaves of it is silence of that format, not of the frame's old one.
  props.audProps = fmt;
  hr = frame->AVPropsSet(&props);
  if (FAILED(hr)) return hr;
  hr = frame->AudioRefSet(static_cast<int32_t>(bytes), 0);
  if (FAILED(hr)) return hr;
  int32_t got = 0;
  int64_t address = 0;
  hr = frame->AudioRefGet(&got, &address);
  if (FAILED(hr)) return hr;
  if (want > 0 && address) {
    const int32_t n = line.lineAudio.ReadAudio(nullptr, reinterpret_cast<void*>(address), want, 0, 0, false);
    if (n > 0) line.lineAudio.RemoveSamples(n);
  }
  ComPtr<IZTFrame> zt;
  if (SUCCEEDED(frame->QueryInterface(IID_IZTFrame, zt.PutVoid()))) zt->ZTAudioGain(nullptr, 0.0, 0.0);
  return S_OK;
}
