#include "audio/audio_line.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "primitives/audio/signal_group.h"

namespace {

// Frames per primitive call, so every length fits the primitives' 32 bits
// and temporaries stay small.
constexpr int64_t kChunkFrames = 16384;

int32_t PackedWidth(const K_AUD_PROPS& f) { return StorageBytesPerSample(f.nBitsPerSample, false); }

// k samples of w bytes from `from` to `to`, fromStride and toStride samples
// apart. A copy of a known width is a move; one of a width known only at run
// time is a library call per sample.
template <size_t W>
void MoveStridedSamplesOf(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride, int32_t k) {
  for (int32_t i = 0; i < k; ++i) std::memcpy(to + size_t(i) * toStride * W, from + size_t(i) * fromStride * W, W);
}
void MoveStridedSamples(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride, int32_t k, int32_t w) {
  if (w == 4) return MoveStridedSamplesOf<4>(from, fromStride, to, toStride, k);
  if (w == 2) return MoveStridedSamplesOf<2>(from, fromStride, to, toStride, k);
  const size_t bytes = size_t(w);
  for (int32_t i = 0; i < k; ++i)
    std::memcpy(to + size_t(i) * toStride * bytes, from + size_t(i) * fromStride * bytes, bytes);
}

// Unsigned 8-bit samples out of stored ones (16-bit, x = v / 32768, or
// float): 128 + 128 x, rounded half up and clamped to 0..255; NaN is silence.
void ToUnsigned8(const uint8_t* src, int32_t w, int32_t count, uint8_t* dst) {
  for (int32_t i = 0; i < count; ++i) {
    if (w == 2) {
      int16_t v;
      std::memcpy(&v, src + size_t(i) * 2, 2);
      dst[i] = uint8_t(std::min((int32_t(v) + 32896) >> 8, 255));
    } else {
      float x;
      std::memcpy(&x, src + size_t(i) * 4, 4);
      const double y = 128.0 + 128.0 * double(x);
      dst[i] = std::isnan(y) ? 0x80 : y <= 0.0 ? 0 : y >= 255.0 ? 255 : uint8_t(std::floor(y + 0.5));
    }
  }
}

// Incoming interleaved samples of packed width pw into planes of stored
// width w (2: 16-bit, 4: float), n frames of ch channels.
void Deinterleave(const uint8_t* src, int32_t bits, int32_t ch, int64_t n, void* const* planes, int32_t w) {
  const int32_t pw = StorageBytesPerSample(bits, false);
  std::vector<int32_t> t32;
  std::vector<int16_t> t16;
  std::vector<float> tf;
  for (int64_t at = 0; at < n; at += kChunkFrames) {
    const int32_t k = int32_t(n - at < kChunkFrames ? n - at : kChunkFrames);
    const int32_t total = k * ch;
    const uint8_t* s = src + at * ch * pw;
    if (w == 4 && pw == 2) {
      float* p[kMaxAudioChannels];
      for (int32_t c = 0; c < ch; ++c) p[c] = static_cast<float*>(planes[c]) + at;
      t16.resize(size_t(total));
      std::memcpy(t16.data(), s, size_t(total) * 2);
      DeinterleaveS16ToF32(t16.data(), p, ch, k);
      continue;
    }
    if (w == 4 && pw == 3) {
      float* p[kMaxAudioChannels];
      for (int32_t c = 0; c < ch; ++c) p[c] = static_cast<float*>(planes[c]) + at;
      DeinterleaveS24ToF32(s, p, ch, k);
      continue;
    }
    // The other roads convert into an interleaved temporary of the stored
    // width, then spread it over the planes.
    const void* inter = nullptr;
    if (pw == 1) {
      // Unsigned 8-bit, centred on 128: (b - 128) / 128, exact in either width.
      if (w == 2) {
        t16.resize(size_t(total));
        for (int32_t i = 0; i < total; ++i) t16[size_t(i)] = int16_t((int32_t(s[i]) - 128) * 256);
        inter = t16.data();
      } else {
        tf.resize(size_t(total));
        for (int32_t i = 0; i < total; ++i) tf[size_t(i)] = float(int32_t(s[i]) - 128) / 128.0f;
        inter = tf.data();
      }
    } else if (w == 2) {
      t16.resize(size_t(total));
      if (pw == 2) {
        std::memcpy(t16.data(), s, size_t(total) * 2);
      } else if (pw == 3) {
        t32.resize(size_t(total));
        ConvertS24ToS32(s, t32.data(), total);
        ConvertS32ToS16Scaled(t32.data(), t16.data(), total, 8);
      } else if (bits > 0) {
        t32.resize(size_t(total));
        std::memcpy(t32.data(), s, size_t(total) * 4);
        ConvertS32ToS16Scaled(t32.data(), t16.data(), total, 16);
      } else {
        tf.resize(size_t(total));
        std::memcpy(tf.data(), s, size_t(total) * 4);
        ConvertF32ToS16Scaled(tf.data(), t16.data(), total, 1, -15);
      }
      inter = t16.data();
    } else {
      tf.resize(size_t(total));
      if (bits > 0) {
        t32.resize(size_t(total));
        std::memcpy(t32.data(), s, size_t(total) * 4);
        ConvertS32ToF32Scaled(t32.data(), tf.data(), total, 31);
      } else {
        std::memcpy(tf.data(), s, size_t(total) * 4);
      }
      inter = tf.data();
    }
    const auto* b = static_cast<const uint8_t*>(inter);
    for (int32_t c = 0; c < ch; ++c) {
      uint8_t* p = static_cast<uint8_t*>(planes[c]) + at * w;
      if (!p) continue;
      MoveStridedSamples(b + size_t(c) * w, size_t(ch), p, 1, k, w);
    }
  }
}

// Planes of stored width w into interleaved output of the format o.
void Interleave(void* const* planes, int32_t w, const K_AUD_PROPS& o, int64_t n, uint8_t* dst) {
  const int32_t ch = o.nChannels;
  const int32_t pw = PackedWidth(o);
  std::vector<int16_t> t16;
  std::vector<int32_t> t32;
  std::vector<float> tf;
  for (int64_t at = 0; at < n; at += kChunkFrames) {
    const int32_t k = int32_t(n - at < kChunkFrames ? n - at : kChunkFrames);
    const int32_t total = k * ch;
    uint8_t* d = dst + at * ch * pw;
    if (w == 4 && (pw == 2 || pw == 3)) {
      const float* p[kMaxAudioChannels];
      for (int32_t c = 0; c < ch; ++c) p[c] = static_cast<const float*>(planes[c]) + at;
      if (pw == 2) {
        t16.resize(size_t(total));
        InterleaveF32ToS16(p, ch, k, t16.data());
        std::memcpy(d, t16.data(), size_t(total) * 2);
      } else {
        InterleaveF32ToS24(p, ch, k, d);
      }
      continue;
    }
    // Interleave in the stored width first.
    std::vector<uint8_t> inter(size_t(total) * w);
    for (int32_t c = 0; c < ch; ++c) {
      const uint8_t* p = static_cast<const uint8_t*>(planes[c]) + at * w;
      if (!p) continue;
      MoveStridedSamples(p, 1, &inter[size_t(c) * w], size_t(ch), k, w);
    }
    if (pw == 1) {
      ToUnsigned8(inter.data(), w, total, d);
    } else if (pw == w && (w == 2 || o.nBitsPerSample < 0)) {
      std::memcpy(d, inter.data(), inter.size());
    } else if (w == 2) {
      t16.resize(size_t(total));
      std::memcpy(t16.data(), inter.data(), inter.size());
      if (pw == 3) {
        t32.resize(size_t(total));
        ConvertS16ToS32(t16.data(), t32.data(), total);
        ConvertS32ToS24Scaled(t32.data(), d, total, -8);
      } else if (o.nBitsPerSample > 0) {
        t32.resize(size_t(total));
        ConvertS16ToS32(t16.data(), t32.data(), total);
        MulConstantS32InPlace(1, t32.data(), total, -16);
        std::memcpy(d, t32.data(), size_t(total) * 4);
      } else {
        tf.resize(size_t(total));
        ConvertS16ToF32Scaled(t16.data(), tf.data(), total, 15);
        std::memcpy(d, tf.data(), size_t(total) * 4);
      }
    } else {
      // A float line read as 32-bit integers.
      tf.resize(size_t(total));
      std::memcpy(tf.data(), inter.data(), inter.size());
      t32.resize(size_t(total));
      ConvertF32ToS32Scaled(tf.data(), t32.data(), total, 1, -31);
      std::memcpy(d, t32.data(), size_t(total) * 4);
    }
  }
}

// One plane of stored width w into n samples of the format o at d.
void PlanarOut(const void* plane, int32_t w, const K_AUD_PROPS& o, int64_t n, uint8_t* d) {
  const int32_t pw = PackedWidth(o);
  std::vector<int32_t> t32;
  std::vector<int16_t> t16;
  std::vector<float> tf;
  for (int64_t at = 0; at < n; at += kChunkFrames) {
    const int32_t k = int32_t(n - at < kChunkFrames ? n - at : kChunkFrames);
    const uint8_t* s = static_cast<const uint8_t*>(plane) + at * w;
    uint8_t* out = d + at * pw;
    if (pw == 1) {
      ToUnsigned8(s, w, k, out);
    } else if (w == 2) {
      const auto* s16 = reinterpret_cast<const int16_t*>(s);
      if (pw == 2) {
        t16.resize(size_t(k));
        CopySamples16(s16, t16.data(), k);
        std::memcpy(out, t16.data(), size_t(k) * 2);
      } else if (pw == 3) {
        t32.resize(size_t(k));
        ConvertS16ToS32(s16, t32.data(), k);
        ConvertS32ToS24Scaled(t32.data(), out, k, -8);
      } else if (o.nBitsPerSample > 0) {
        t32.resize(size_t(k));
        ConvertS16ToS32(s16, t32.data(), k);
        MulConstantS32InPlace(1, t32.data(), k, -16);
        std::memcpy(out, t32.data(), size_t(k) * 4);
      } else {
        tf.resize(size_t(k));
        ConvertS16ToF32Scaled(s16, tf.data(), k, 15);
        std::memcpy(out, tf.data(), size_t(k) * 4);
      }
    } else {
      const auto* sf = reinterpret_cast<const float*>(s);
      if (pw == 2) {
        t16.resize(size_t(k));
        ConvertF32ToS16Scaled(sf, t16.data(), k, 1, -15);
        std::memcpy(out, t16.data(), size_t(k) * 2);
      } else if (pw == 3) {
        ConvertF32ToS24(sf, out, k, -23);
      } else if (o.nBitsPerSample > 0) {
        t32.resize(size_t(k));
        ConvertF32ToS32Scaled(sf, t32.data(), k, 1, -31);
        std::memcpy(out, t32.data(), size_t(k) * 4);
      } else {
        tf.resize(size_t(k));
        CopySamples32(sf, tf.data(), k);
        std::memcpy(out, tf.data(), size_t(k) * 4);
      }
    }
  }
}

}  // namespace

int32_t LineStoredWidth(int32_t bits) {
  const int32_t w = StorageBytesPerSample(bits, true);
  return w == 1 ? 2 : w;
}

bool IsLineFormatSupported(const K_AUD_PROPS* f) {
  if (!f) return false;
  const int32_t pw = StorageBytesPerSample(f->nBitsPerSample, false);
  return pw >= 1 && pw <= 4 && f->nChannels <= kMaxAudioChannels;
}

HRESULT KAudioBuffer2::Create(KAudioBuffer2** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    *out = new KAudioBuffer2;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  (*out)->AddRef();
  return S_OK;
}

HRESULT KAudioBuffer2::SetFormat(const K_AUD_PROPS* f, int64_t count) {
  if (!f || count < 0) return E_POINTER;
  if (!IsAudioPropsValid(f, true) || !IsLineFormatSupported(f)) return E_INVALIDARG;
  const int32_t w = LineStoredWidth(f->nBitsPerSample);
  if (count > kMaxChannelBytes / w) return E_OUTOFMEMORY;
  try {
    m_format = *f;
    return m_data.AllocChannels(count * w, f->nChannels, true);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT KAudioBuffer2::ChangeFormat(const K_AUD_PROPS* f) {
  try {
    return ChangeFormatImpl(f);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT KAudioBuffer2::Resample(int32_t inRate, KChannelsBuffer& src, int32_t outRate, KChannelsBuffer& dst,
                                int64_t offset) {
  if (StoredWidth() == 4) return ResampleChannelsF32(m_statesF32, inRate, src, outRate, dst, offset);
  return ResampleChannelsS16(m_states16, inRate, src, outRate, dst, offset);
}

HRESULT KAudioBuffer2::ChangeFormatImpl(const K_AUD_PROPS* f) {
  if (!f) return HRESULT(-1);
  if (f->nChannels < 0) {
    Flush();
    m_format = *f;
    return S_OK;
  }
  if (HasData() == 0) {
    SetFormat(f, 0);
    return S_OK;
  }
  // A depth of a width the line cannot store is refused
  // like one on a put: a line recorded at it would convert every later put
  // by a width its samples do not have.
  if ((f->nBitsPerSample != 0 && !IsLineFormatSupported(f)) || f->nChannels > kMaxAudioChannels) return E_INVALIDARG;
  // A count that is not given keeps the line's channels.
  const int32_t channels = f->nChannels > 0 ? f->nChannels : m_data.GetChannelCount();
  const int32_t oldWidth = StoredWidth();
  if (f->nBitsPerSample != 0 && LineStoredWidth(f->nBitsPerSample) != oldWidth) {
    if (oldWidth == 2)
      m_data.ConvertS16ToFloat(m_scratch, 0, 0, 0);
    else
      m_data.ConvertFloatToS16(m_scratch, 0, 0, 0);
    m_scratch.ResizeChannels(m_scratch.GetChannelBytes(), channels, true);
    m_scratch.CopyChannels(m_data, 0, 0, 0, 0);
    m_format.nBitsPerSample = f->nBitsPerSample;
  }
  if (f->nSamplesPerSec >= 1 && f->nSamplesPerSec != m_format.nSamplesPerSec) {
    // What the line holds beyond the longest sound a frame carries is
    // dropped before the rate change: a line at an extreme rate would
    // otherwise be resampled into many minutes of sound.
    DropBeyondHeldLimit();
    // Empty planes, so channels the source lacks come out silent.
    m_scratch.AllocChannels(0, channels, false);
    if (SUCCEEDED(Resample(m_format.nSamplesPerSec, m_data, f->nSamplesPerSec, m_scratch, 0))) {
      m_scratch.CopyChannels(m_data, 0, 0, 0, 0);
      m_format.nSamplesPerSec = f->nSamplesPerSec;
    }
  }
  if (f->nChannels > 0 && f->nChannels != m_format.nChannels) {
    m_data.TrimChannels(f->nChannels);
    m_format.nChannels = f->nChannels;
  }
  return HRESULT(GetSampleCount());
}

HRESULT KAudioBuffer2::PutAudio(const K_AUD_PROPS* f, const void* d, int64_t b, bool adopt, bool mix) {
  try {
    return PutAudioImpl(f, d, b, adopt, mix);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT KAudioBuffer2::PutAudioImpl(const K_AUD_PROPS* f, const void* d, int64_t b, bool adopt, bool mix) {
  if (!IsAudioPropsValid(f, true) || !IsLineFormatSupported(f) || b < 0) return E_INVALIDARG;
  if (m_format.nChannels < 0) return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
  if (!HasChannels() || (HasData() == 0 && adopt)) {
    const HRESULT hr = SetFormat(f, 0);
    if (FAILED(hr)) return hr;
  }
  const int32_t pw = PackedWidth(*f);
  const int64_t n = b / (int64_t(f->nChannels) * pw);
  const int32_t w = StoredWidth();
  // The de-interleave reads n samples of width pw for the stored widths 2
  // and 4 alone; the line holds no other.
  if (w != 2 && w != 4) return E_INVALIDARG;
  const int64_t old = m_data.GetChannelBytes();
  // Nothing to append: a zero-length put must not drain the rate states,
  // which would leave a seam in a running stream.
  if (n == 0) return HRESULT(GetSampleCount());
  // Plane sizes before anything changes: past the block limit nothing is
  // appended, nor past it in all planes together (a host's line of many
  // channels at an extreme rate would otherwise take gigabytes for a frame).
  const double grown = double(n) * m_format.nSamplesPerSec / f->nSamplesPerSec + 1024.0;
  const double planes = std::max({m_format.nChannels, f->nChannels, 1});
  if (double(n) * w > double(kMaxChannelBytes) || double(old) + grown * w > double(kMaxChannelBytes) ||
      double(n) * w * f->nChannels > double(kMaxChannelBytes) ||
      (double(old) + grown * w) * planes > double(kMaxChannelBytes))
    return E_OUTOFMEMORY;
  const auto* src = static_cast<const uint8_t*>(d);
  if (CompareAudioProps(f, &m_format)) {
    if (FAILED(m_data.ResizeChannels(old + n * w, -1, true))) return E_OUTOFMEMORY;
    if (src) {
      m_data.FillPlaneTable(old, 0, f->nChannels);
      Deinterleave(src, f->nBitsPerSample, f->nChannels, n, m_data.Planes(), w);
    }
    DropBeyondHeldLimit();
    return HRESULT(GetSampleCount());
  }
  if (FAILED(m_scratch.AllocChannels(n * w, f->nChannels, src == nullptr))) return E_OUTOFMEMORY;
  if (src) {
    m_scratch.FillPlaneTable(0, 0, f->nChannels);
    Deinterleave(src, f->nBitsPerSample, f->nChannels, n, m_scratch.Planes(), w);
  }
  if (mix && m_scratch.GetChannelCount() > m_data.GetChannelCount())
    m_scratch.MixDownChannels(m_data.GetChannelCount(), w == 4);
  Resample(f->nSamplesPerSec, m_scratch, m_format.nSamplesPerSec, m_data, old);
  DropBeyondHeldLimit();
  return HRESULT(GetSampleCount());
}

void KAudioBuffer2::DropBeyondHeldLimit() {
  const int32_t rate = m_format.nSamplesPerSec;
  if (rate < 1) return;
  const double asked = std::ceil(double(m_holdAtLeast) * rate / 1e7);
  const int64_t limit = std::max(kMaxHeldSeconds * rate, asked < 9.2e18 ? int64_t(asked) : INT64_MAX);
  const int64_t held = GetSampleCount();
  if (held > limit) m_droppedAtLimit += RemoveSamples(held - limit);
}

int32_t KAudioBuffer2::ReadAudio(const K_AUD_PROPS* r, void* p, int64_t c, int32_t k, int32_t m, bool planar) {
  try {
    return ReadAudioImpl(r, p, c, k, m, planar);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

int32_t KAudioBuffer2::ReadAudioImpl(const K_AUD_PROPS* r, void* p, int64_t c, int32_t k, int32_t m, bool planar) {
  if (!IsAudioPropsValid(&m_format, true)) return 0;
  const K_AUD_PROPS o = ResolveOutputAudioProps(r, &m_format);
  if (m < 1) m = o.nChannels;
  if (o.nSamplesPerSec != m_format.nSamplesPerSec) return -1;
  if (!IsLineFormatSupported(&o) || o.nChannels < 1 || m > kMaxAudioChannels) return E_INVALIDARG;
  if (c < 0) c = GetSampleCount();
  if (c > 0 && !p) return E_POINTER;
  const int32_t w = StoredWidth();
  KChannelsBuffer* src = &m_data;
  int32_t first = k;
  if (m > o.nChannels) {
    m_data.CopyChannels(m_scratch, m, k, 0, 0);
    m_scratch.MixDownChannels(o.nChannels, w == 4);
    src = &m_scratch;
    first = 0;
  }
  const int64_t held = src->GetChannelBytes() / w;
  const int64_t n = c < held ? c : held;
  const int32_t pw = PackedWidth(o);
  const int64_t frame = int64_t(o.nChannels) * pw;
  auto* out = static_cast<uint8_t*>(p);
  if (n > 0) {
    src->FillPlaneTable(0, first, o.nChannels);
    if (planar) {
      for (int32_t i = 0; i < o.nChannels; ++i) PlanarOut(src->Planes()[i], w, o, n, out + i * n * pw);
    } else {
      Interleave(src->Planes(), w, o, n, out);
    }
  }
  if (c > n) std::memset(out + n * frame, AudioSilenceByte(o.nBitsPerSample), size_t((c - n) * frame));
  return int32_t(n);
}

int64_t KAudioBuffer2::GetReadSize(const K_AUD_PROPS* r, int64_t c) {
  if (!IsAudioPropsValid(&m_format, true)) return 0;
  const K_AUD_PROPS o = ResolveOutputAudioProps(r, &m_format);
  if (o.nSamplesPerSec != m_format.nSamplesPerSec) return 0;
  if (c < 1) c = GetSampleCount();
  return AudioBytesFromSamples(&o, c);
}

int32_t KAudioBuffer2::ReadAudioAlloc(const K_AUD_PROPS* r, void** out, int64_t c, int32_t k, int32_t m, bool planar) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsAudioPropsValid(&m_format, true)) return 0;
  const int64_t size = GetReadSize(r, c);
  if (size > kMaxChannelBytes) return E_OUTOFMEMORY;
  if (FAILED(NewBlobReserve(m_output, uint32_t(size)))) return E_OUTOFMEMORY;
  *out = m_output.m_pData;
  return ReadAudio(r, m_output.m_pData, c, k, m, planar);
}

int64_t KAudioBuffer2::RemoveSamples(int64_t c) {
  if (m_format.nChannels < 0) return 0;
  const int32_t w = StoredWidth();
  if (w == 0) return 0;
  if (c < 0) {
    const int64_t had = GetSampleCount();
    m_data.ResizeChannels(0, -1, false);
    return had;
  }
  if (c > kMaxChannelBytes) c = kMaxChannelBytes;
  return m_data.RemoveFront(c * w) / w;
}

void KAudioBuffer2::DestroyStates() {
  m_states16.clear();
  m_statesF32.clear();
}

void KAudioBuffer2::Flush() {
  m_data.ResizeChannels(0, -1, false);
  DestroyStates();
}

void KAudioBuffer2::FlushAndShrink() {
  Flush();
  m_data.Clear();
  m_scratch.Clear();
  NewBlobFree(m_output);
  if (m_format.nChannels > 0) m_data.SetChannelCount(m_format.nChannels);
}

void KAudioBuffer2::Reset() {
  m_data.ResizeChannels(0, -1, false);
  DestroyStates();
  m_data.SetChannelCount(0);
  m_format = K_AUD_PROPS{};
}

int64_t KAudioBuffer2::GetSampleCount() const {
  const int32_t w = StoredWidth();
  return w ? m_data.GetChannelBytes() / w : 0;
}

bool KAudioBuffer2::HasChannels() const { return IsAudioPropsValid(&m_format, true) && m_data.GetChannelCount() >= 1; }

int64_t KAudioBuffer2::BytesToSamples(int64_t bytes) const {
  const int32_t w = StoredWidth();
  return w ? bytes / w : bytes;
}

int64_t KAudioBuffer2::GetDuration() const {
  if (!HasChannels()) return 0;
  return AudioTimeFromSamples(&m_format, GetSampleCount());
}

double KAudioBuffer2::GetDurationSeconds() const {
  if (!HasChannels()) return 0.0;
  return double(GetSampleCount()) / m_format.nSamplesPerSec;
}
