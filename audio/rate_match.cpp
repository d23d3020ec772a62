/*
 * Converts planar audio between sample rates with a windowed filter, in one template code path
 * that serves 16-bit and float samples. Channels prepares a state per channel, sizes the
 * destination for the largest possible run, and has Channel convert each plane. Channel appends
 * the input to the state's window, runs the filter from the saved fractional position and slides
 * the window down. That window and position are what join successive calls, so a state must see
 * its channel's pieces in order. Reset or a change of rates discards them.
 */
#include "audio/rate_match.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kRolloff = 0.95f;
constexpr float kKaiserAlpha = 9.0f;
constexpr int32_t kDesignKind = 2;
constexpr float kGain = 0.98f;
constexpr double kEstimateMargin = 512.0;

// Maps a sample type to its set of resampler primitives, so that the templates below are written
// once. Both specialisations pass the same design constants and differ only in the sample type.
template <class Sample>
struct Family;
template <>
struct Family<int16_t> {
  static PrimitiveStatus Init(ResamplerState** h, int32_t in, int32_t out, int32_t taps) {
    return InitResamplerS16(h, in, out, taps, kRolloff, kKaiserAlpha, kDesignKind);
  }
  static void Free(ResamplerState* h) { FreeResamplerS16(h); }
  static PrimitiveStatus Run(const ResamplerState* h, const int16_t* s, int32_t len, int16_t* d, double* t,
                             int32_t* n) {
    return ResampleS16(h, s, len, d, kGain, t, n);
  }
};
template <>
struct Family<float> {
  static PrimitiveStatus Init(ResamplerState** h, int32_t in, int32_t out, int32_t taps) {
    return InitResamplerF32(h, in, out, taps, kRolloff, kKaiserAlpha, kDesignKind);
  }
  static void Free(ResamplerState* h) { FreeResamplerF32(h); }
  static PrimitiveStatus Run(const ResamplerState* h, const float* s, int32_t len, float* d, double* t, int32_t* n) {
    return ResampleF32(h, s, len, d, kGain, t, n);
  }
};

// Drops only this state's share of the filter; a channel that borrowed it keeps it alive. The
// zeroed rates make the next Prepare design or borrow again.
template <class Sample>
void Reset(RateState<Sample>& s) {
  s.filter.reset();
  s.handle = nullptr;
  NewBlobFree(s.window);
  s.position = 0.0;
  s.held = 0;
  s.history = 0;
  s.inRate = 0;
  s.outRate = 0;
}

template <class Sample>
Sample* Window(RateState<Sample>& s) {
  return reinterpret_cast<Sample*>(s.window.m_pData);
}

// Room for `samples` in the window, keeping what it holds.
template <class Sample>
bool GrowWindow(RateState<Sample>& s, int64_t samples) {
  // The size is computed in 64 bits, so the limit is tested before the narrowing to uint32_t
  // below.
  const int64_t bytes = samples * int64_t(sizeof(Sample));
  if (bytes > kMaxChannelBytes) return false;
  if (bytes <= int64_t(s.window.m_cbSize)) return true;
  return SUCCEEDED(NewBlobResize(s.window, uint32_t(bytes))) && s.window.m_pData;
}

// A donor already prepared for the same values lends its filter instead of
// a second design of the same taps.
template <class Sample>
HRESULT Prepare(RateState<Sample>& s, int32_t in, int32_t out, int32_t h, const RateState<Sample>* donor = nullptr) {
  // Unchanged values must leave the state alone, since it holds the history of the running stream.
  // Any other values fall through to Reset, and the held samples are lost.
  if (s.inRate == in && s.outRate == out && s.history == h) return S_FALSE;
  Reset(s);
  if (in != out) {
    if (in < 1 || out < 1 || h < 1) return E_FAIL;
    if (donor && donor->filter && donor->inRate == in && donor->outRate == out && donor->history == h) {
      s.filter = donor->filter;
    } else {
      ResamplerState* handle = nullptr;
      // 2 * h taps reach h samples to either side of the position, which is why the window keeps h
      // samples on the left and a run stops h samples short on the right.
      if (Family<Sample>::Init(&handle, in, out, 2 * h) != StatusOk || !handle) return E_FAIL;
      try {
        s.filter.reset(handle, [](const ResamplerState* f) { Family<Sample>::Free(const_cast<ResamplerState*>(f)); });
      } catch (...) {
        // shared_ptr frees the filter itself when it cannot make its count.
        return E_FAIL;
      }
    }
    // For equal rates this is skipped, and the null handle is what tells Channel to copy the
    // samples through.
    s.handle = s.filter.get();
  }
  s.history = h;
  s.inRate = in;
  s.outRate = out;
  // h zero samples of left-hand context.
  if (!GrowWindow(s, h)) {
    Reset(s);
    return E_FAIL;
  }
  std::memset(s.window.m_pData, 0, size_t(h) * sizeof(Sample));
  // The first output falls on the first real sample, just after the zeros. With h = 32, position
  // and held both start at 32.
  s.position = double(h);
  s.held = h;
  return S_OK;
}

// The length of the next run over the window: with a source the last h
// samples stay as right-hand context; a drain runs up to the held end.
template <class Sample>
int64_t RunLength(const RateState<Sample>& s, int64_t n, bool drain) {
  const int64_t pos = int64_t(s.position);
  return drain ? s.held - pos : s.held + n - s.history - pos;
}

template <class Sample>
HRESULT Channel(RateState<Sample>& s, int32_t in, const Sample* src, int32_t n, int32_t out, Sample* dst,
                int64_t capacity, int32_t* count, int32_t h) {
  if (!count) return E_POINTER;
  *count = 0;
  // The result is not needed, because the handle tells the cases apart. After a failed preparation
  // the rates stay 0, so every call tries the design again.
  Prepare(s, in, out, h);
  if (!s.handle) {
    // Equal rates, or a filter that could not be made: passed unconverted.
    if (src && dst && n > 0) {
      const int32_t k = int32_t(n < capacity ? n : capacity);
      std::memcpy(dst, src, size_t(k) * sizeof(Sample));
      *count = k;
    }
    return S_OK;
  }
  if (!dst) return E_POINTER;
  if (src && n > 0) {
    if (!GrowWindow(s, int64_t(s.held) + n + h + 16)) {
      // The audio of this call is lost; the next call starts afresh.
      Reset(s);
      return E_OUTOFMEMORY;
    }
    std::memcpy(Window(s) + s.held, src, size_t(n) * sizeof(Sample));
    s.held += n;
    // The new samples are already counted in held, hence 0 here. Channels asks before the append
    // and passes n, which gives the same length.
    const int64_t len = RunLength(s, 0, false);
    // With h = 32, a first piece of 10 samples gives 42 - 32 - 32 = -22, so nothing is written and
    // the samples wait in the window. A first piece of 441 gives 473 - 64 = 409.
    if (len >= 1) {
      // The bound is tested before the run because the run itself is not told the capacity. The
      // input is already in the window at this point and stays there on failure.
      if (MaxResampleOutputs(s.handle, int32_t(len)) > capacity) return E_FAIL;
      int32_t written = 0;
      if (Family<Sample>::Run(s.handle, Window(s), int32_t(len), dst, &s.position, &written) != StatusOk) return E_FAIL;
      *count = written;
    }
    // Keep h samples before the position; the rest moves to the start.
    int64_t d = int64_t(s.position) - h;
    // When the rate drops steeply, one output step can carry the position past the held samples;
    // no more than those can be dropped.
    if (d > s.held) d = s.held;
    if (d > 0) {
      // After a first piece of 441 with h = 32, a run ending at position 441 gives d = 409 and
      // keep = 473 + 32 - 441 = 64: 32 samples on each side of the position.
      const int64_t keep = s.held + h - int64_t(s.position);
      const int64_t room = int64_t(s.window.m_cbSize / sizeof(Sample)) - d;
      const int64_t moved = keep < room ? keep : room;
      // The two ranges overlap when d is smaller than the part kept, so memcpy would not do.
      if (moved > 0) std::memmove(Window(s), Window(s) + d, size_t(moved) * sizeof(Sample));
      s.held -= int32_t(d);
      // Subtracting a whole number preserves the fraction of the position, so the output phase
      // runs on unbroken.
      s.position -= double(d);
    }
    return S_OK;
  }
  if (!src) {
    // Drain: h zeros serve as the right-hand context of the held samples.
    if (!GrowWindow(s, int64_t(s.held) + h + 16)) {
      Reset(s);
      return E_OUTOFMEMORY;
    }
    // The zeros are not added to held, so samples appended later overwrite them.
    std::memset(Window(s) + s.held, 0, size_t(h) * sizeof(Sample));
    const int64_t len = RunLength(s, 0, true);
    if (len >= 1) {
      if (MaxResampleOutputs(s.handle, int32_t(len)) > capacity) return E_FAIL;
      int32_t written = 0;
      if (Family<Sample>::Run(s.handle, Window(s), int32_t(len), dst, &s.position, &written) != StatusOk) return E_FAIL;
      *count = written;
    }
  }
  return S_OK;
}

template <class Sample>
HRESULT Channels(std::vector<std::unique_ptr<RateState<Sample>>>& states, int32_t in, KChannelsBuffer& src, int32_t out,
                 KChannelsBuffer& dst, int64_t offset) {
  constexpr int64_t w = int64_t(sizeof(Sample));
  if (dst.GetChannelCount() == 0) dst.SetChannelCount(src.GetChannelCount());
  const int32_t c = std::min(src.GetChannelCount(), dst.GetChannelCount());
  if (c == 0) return S_OK;
  ResizeRateStates(states, size_t(c));
  const int64_t n = src.GetChannelBytes() / w;
  if (n > INT32_MAX) return E_OUTOFMEMORY;
  // An empty source means the end of the stream: Channel then gets a null pointer and flushes what
  // it holds.
  const bool drain = n == 0;
  // Room for the output: n samples scaled by the rate ratio plus a margin for
  // the filter's delay, raised to the most any channel's run can write (a
  // passed-through channel writes all n samples), so no channel is cut short.
  const double est = double(n) * out / double(in > 0 ? in : 1) + kEstimateMargin;
  int64_t e = int64_t(est + 0.5);
  for (int32_t i = 0; i < c; ++i) {
    RateState<Sample>& s = *states[size_t(i)];
    // Preparing here makes the run length known before the planes are sized, and lets each channel
    // borrow its left neighbour's filter. The Prepare inside Channel then finds the same values
    // and changes nothing.
    Prepare(s, in, out, kRateHistory, i > 0 ? states[size_t(i) - 1].get() : nullptr);
    int64_t bound = n;
    if (s.handle) {
      const int64_t len = RunLength(s, n, drain);
      bound = len >= 1 ? MaxResampleOutputs(s.handle, int32_t(len < INT32_MAX ? len : INT32_MAX)) : 0;
    }
    if (bound > e) e = bound;
  }
  // Checked before any channel runs, so a refusal leaves the histories as they were.
  if (offset < 0 || offset + e * w > kMaxChannelBytes) return E_OUTOFMEMORY;
  if (FAILED(dst.ResizeChannels(offset + e * w, -1, true))) return E_OUTOFMEMORY;
  int32_t count = int32_t(e);
  for (int32_t i = 0; i < c; ++i) {
    const auto* s = reinterpret_cast<const Sample*>(drain ? nullptr : src.GetChannelData(i, 0));
    auto* d = reinterpret_cast<Sample*>(dst.GetChannelData(i, offset));
    Channel(*states[size_t(i)], in, s, int32_t(n), out, d, e, &count, kRateHistory);
  }
  // Cuts the planes from the upper bound back to the count written by the last channel.
  if (FAILED(dst.ResizeChannels(offset + int64_t(count) * w, -1, true))) return E_OUTOFMEMORY;
  return S_OK;
}

}  // namespace

template <class Sample>
RateState<Sample>::~RateState() {
  Reset(*this);
}
// The members are defined in this source file, so both sample types are instantiated here for
// other units to link against.
template struct RateState<int16_t>;
template struct RateState<float>;

template <class Sample>
void ResizeRateStates(std::vector<std::unique_ptr<RateState<Sample>>>& states, size_t n) {
  while (states.size() > n) states.pop_back();
  while (states.size() < n) states.push_back(std::make_unique<RateState<Sample>>());
}
template void ResizeRateStates(RateStatesS16&, size_t);
template void ResizeRateStates(RateStatesF32&, size_t);

HRESULT ResamplerS16Prepare(RateStateS16& s, int32_t in, int32_t out, int32_t h) { return Prepare(s, in, out, h); }
HRESULT ResamplerF32Prepare(RateStateF32& s, int32_t in, int32_t out, int32_t h) { return Prepare(s, in, out, h); }
void ResamplerS16Reset(RateStateS16& s) { Reset(s); }
void ResamplerF32Reset(RateStateF32& s) { Reset(s); }

bool ResamplerF32CopyState(const RateStateF32& from, RateStateF32& to) {
  // The window is the only step that can fail, so it comes first and the other fields are set
  // after it has succeeded.
  if (!from.handle || FAILED(NewBlobResize(to.window, from.window.m_cbSize)) ||
      (from.window.m_cbSize && !to.window.m_pData))
    return false;
  if (from.window.m_cbSize) std::memcpy(to.window.m_pData, from.window.m_pData, from.window.m_cbSize);
  to.filter = from.filter;
  // The raw pointer stays valid because the line above took a share in the filter it points to,
  // even if the source state is reset later.
  to.handle = from.handle;
  to.position = from.position;
  to.history = from.history;
  to.held = from.held;
  to.inRate = from.inRate;
  to.outRate = from.outRate;
  return true;
}

HRESULT ResampleChannelS16(RateStateS16& s, int32_t in, const int16_t* src, int32_t n, int32_t out, int16_t* dst,
                           int64_t capacity, int32_t* count, int32_t h) {
  return Channel(s, in, src, n, out, dst, capacity, count, h);
}
HRESULT ResampleChannelF32(RateStateF32& s, int32_t in, const float* src, int32_t n, int32_t out, float* dst,
                           int64_t capacity, int32_t* count, int32_t h) {
  return Channel(s, in, src, n, out, dst, capacity, count, h);
}
HRESULT ResampleChannelsS16(RateStatesS16& states, int32_t in, KChannelsBuffer& src, int32_t out, KChannelsBuffer& dst,
                            int64_t offset) {
  return Channels(states, in, src, out, dst, offset);
}
HRESULT ResampleChannelsF32(RateStatesF32& states, int32_t in, KChannelsBuffer& src, int32_t out, KChannelsBuffer& dst,
                            int64_t offset) {
  return Channels(states, in, src, out, dst, offset);
}
