#include "audio/audio_format.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kUnits = 10000000.0;

// Half away from zero, then cut; saturated.
int64_t RoundSymmetric(double q) { return SaturateToInt64(q >= 0.0 ? q + 0.5 : q - 0.5); }

int64_t SaturatingMul(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return ((a < 0) != (b < 0)) ? INT64_MIN : INT64_MAX;
  return r;
}

int32_t PackedBytes(int32_t bits) {
  const int64_t b = std::llabs(int64_t(bits));
  return int32_t(((b + 7) & ~int64_t(7)) / 8);
}

}  // namespace

int64_t SaturateToInt64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return INT64_MAX;
  if (v <= -9223372036854775808.0) return INT64_MIN;
  return int64_t(v);
}

bool IsAudioPropsValid(const K_AUD_PROPS* p, bool strict) {
  if (!p) return false;
  if (strict) return p->nChannels >= 1 && p->nSamplesPerSec >= 1 && p->nBitsPerSample != 0;
  return p->nChannels > 0 || p->nSamplesPerSec > 0 || p->nBitsPerSample != 0;
}

bool CompareAudioProps(const K_AUD_PROPS* a, const K_AUD_PROPS* b) {
  if (!a || !b) return a == b;
  return a->nChannels == b->nChannels && a->nBitsPerSample == b->nBitsPerSample &&
         a->nSamplesPerSec == b->nSamplesPerSec;
}

int32_t StorageBytesPerSample(int32_t bits, bool widen) {
  const int32_t n = PackedBytes(bits);
  return widen && n == 3 ? 4 : n;
}

uint8_t AudioSilenceByte(int32_t bits) { return PackedBytes(bits) == 1 ? 0x80 : 0; }

int64_t AudioSamplesFromTime(const K_AUD_PROPS* p, int64_t t) {
  if (!IsAudioPropsValid(p, true)) return 0;
  return RoundSymmetric(double(p->nSamplesPerSec) * double(t) / kUnits);
}

int64_t AudioTimeFromSamples(const K_AUD_PROPS* p, int64_t n) {
  if (!IsAudioPropsValid(p, true)) return 0;
  return RoundSymmetric(double(n) * kUnits / double(p->nSamplesPerSec));
}

int64_t AudioBytesFromSamples(const K_AUD_PROPS* p, int64_t n) {
  if (!IsAudioPropsValid(p, true)) return 0;
  return SaturatingMul(n, int64_t(p->nChannels) * PackedBytes(p->nBitsPerSample));
}

int64_t AudioBytesFromTime(const K_AUD_PROPS* p, int64_t t) {
  if (!IsAudioPropsValid(p, true)) return 0;
  return AudioBytesFromSamples(p, AudioSamplesFromTime(p, t));
}

K_AUD_PROPS ResolveOutputAudioProps(const K_AUD_PROPS* requested, const K_AUD_PROPS* own) {
  if (!requested) return own ? *own : K_AUD_PROPS{};
  K_AUD_PROPS r = *requested;
  if (IsAudioPropsValid(own, true) && requested->nChannels >= 0) {
    if (r.nSamplesPerSec < 1) r.nSamplesPerSec = own->nSamplesPerSec;
    if (r.nBitsPerSample < 1) r.nBitsPerSample = own->nBitsPerSample;
    if (r.nChannels == 0) r.nChannels = own->nChannels;
  }
  return r;
}

WAVEFORMATEX WaveFormatFromAudioProps(const K_AUD_PROPS* p) {
  WAVEFORMATEX w{};
  if (!IsAudioPropsValid(p, true)) return w;
  w.wFormatTag = WAVE_FORMAT_PCM;
  w.nChannels = WORD(p->nChannels);
  w.nSamplesPerSec = DWORD(p->nSamplesPerSec);
  w.wBitsPerSample = WORD(PackedBytes(p->nBitsPerSample) * 8);
  w.nBlockAlign = WORD(uint32_t(w.nChannels) * w.wBitsPerSample / 8);
  w.nAvgBytesPerSec = DWORD(w.nBlockAlign) * w.nSamplesPerSec;
  w.cbSize = 0;
  return w;
}

WAVEFORMATEXTENSIBLE WaveFormatExtensibleFromAudioProps(const K_AUD_PROPS* p, DWORD mask) {
  WAVEFORMATEXTENSIBLE x{};
  if (!IsAudioPropsValid(p, true)) return x;
  x.Format = WaveFormatFromAudioProps(p);
  x.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  x.Format.cbSize = 22;
  x.Samples.wValidBitsPerSample = WORD(std::llabs(int64_t(p->nBitsPerSample)));
  x.dwChannelMask = mask == 0xFFFFFFFFu ? DWORD((1ull << (p->nChannels % 32)) - 1) : mask;
  x.SubFormat = p->nBitsPerSample < 1 ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
  return x;
}

K_AUD_PROPS AudioPropsFromWaveFormat(const WAVEFORMATEX* f) {
  K_AUD_PROPS p{};
  if (!f) return p;
  p.nChannels = f->nChannels;
  p.nSamplesPerSec = int32_t(f->nSamplesPerSec);
  p.nBitsPerSample = f->wBitsPerSample;
  bool isFloat = f->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
  if (f->cbSize >= 22 && reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(f)->SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT)
    isFloat = true;
  if (isFloat) p.nBitsPerSample = -p.nBitsPerSample;
  return p;
}
