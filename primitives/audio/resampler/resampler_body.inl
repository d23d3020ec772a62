// The resampler of one processor tier: filter design, builders, Init and
// the runs, with the tier's dot products. Tier 0 (ZT_AUDIO_TIER 0) carries
// the plain names of the design functions; every tier builds the same
// states with the same values and runs them with the same arithmetic, the
// dot products' summation orders aside.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "primitives/audio/mxcsr_scope.h"
#include "primitives/audio/resampler/resampler_design.h"
#include "primitives/audio/sample_access.h"
#include "primitives/dispatch/primitive_memory.h"

#if ZT_AUDIO_TIER == 0
#define ZT_TN(name) name
#else
#define ZT_TN(name) ZT_T(name)
#endif

#define TIER_NS ZT_T(audio_resampler)

double ZT_TN(BesselI0)(double x) {
  double sum = 1.0, term = 1.0, half = x * 0.5;
  int32_t k = 1;
  do {
    double q = half / k;
    ++k;
    term = term * (q * q);
    sum = sum + term;
  } while (term >= 1e-21 * sum);  // an unordered comparison ends the loop too
  return sum;
}

PrimitiveStatus ZT_TN(ZeroDoubles)(double* data, int32_t n) {
  if (!data) return StatusNullPointer;
  if (n < 1 || n > INT32_MAX / 8) return StatusBadSize;
#if ZT_AUDIO_TIER == 0
  ZeroBytesKernel(data, n * 8);
#else
  for (int32_t i = 0; i < n; ++i) StoreAt<double>(data, i, 0.0);
#endif
  return StatusOk;
}

#if ZT_AUDIO_TIER == 1 || ZT_AUDIO_TIER == 2 || ZT_AUDIO_TIER == 3
namespace TIER_NS {
namespace {
// Every element multiplied exactly once: the results equal tier 0's.
inline void ScaleF64(double factor, double* data, int32_t n) {
  const __m128d f = _mm_set1_pd(factor);
  int32_t i = 0;
  for (; i + 2 <= n; i += 2) _mm_storeu_pd(data + i, _mm_mul_pd(_mm_loadu_pd(data + i), f));
  for (; i < n; ++i) StoreAt<double>(data, i, LoadAt<double>(data, i) * factor);
}
}  // namespace
}  // namespace TIER_NS
#if ZT_AUDIO_TIER == 3
void ScaleF64Kernel_T3to5(double factor, double* data, int32_t n) { TIER_NS::ScaleF64(factor, data, n); }
#else
void ZT_T(ScaleF64Kernel)(double factor, double* data, int32_t n) { TIER_NS::ScaleF64(factor, data, n); }
#endif
#endif

PrimitiveStatus ZT_TN(ScaleF64InPlace)(double factor, double* data, int32_t n) {
  if (!data) return StatusNullPointer;
  if (n < 1) return StatusBadSize;
  if (factor == 1.0) return StatusOk;
  if (factor == 0.0) return ZT_TN(ZeroDoubles)(data, n);
#if ZT_AUDIO_TIER == 0
  for (int32_t i = 0; i < n; ++i) StoreAt<double>(data, i, LoadAt<double>(data, i) * factor);
#elif ZT_AUDIO_TIER <= 2
  ZT_T(ScaleF64Kernel)(factor, data, n);
#else
  ScaleF64Kernel_T3to5(factor, data, n);
#endif
  return StatusOk;
}

int32_t ZT_TN(QuantizeTapsQ14)(const double* src, int16_t* dst, int32_t n, int32_t roundMode, int32_t scaleFactor) {
  int32_t s = scaleFactor > 1000 ? 1000 : (scaleFactor < -1000 ? -1000 : scaleFactor);
  const double factor = s >= 0 ? 1.0 / std::ldexp(1.0, s) : std::ldexp(1.0, -s);
  const double offset = roundMode == 1 ? 0.5 : 0.0;
  for (int32_t i = 0; i < n; ++i) {
    double v = LoadAt<double>(src, i);
    double t = v * factor + (v > 0 ? offset : -offset);
    StoreAt<int16_t>(dst, i, int16_t(TruncateDoubleToInt32(t)));  // low 16 bits, no saturation
  }
  return 0;
}

namespace TIER_NS {
namespace {

// The windowed prototype value at distance k (1/L input samples) from the
// centre: sin((r c) k) / (c k) under a Kaiser window over N - 1.
struct Prototype {
  double r, c, g, u, alpha;
  int32_t n;
  // The sinc value and the Bessel argument of the window at k.
  void Parts(int64_t k, double* raw, double* arg) const {
    *raw = std::sin((r * c) * double(k)) / (c * double(k));
    double x = double(k) * u;
    double y = 1.0 - x * x;
    *arg = alpha * (y > 0 ? std::sqrt(y) : 0.0);
  }
  double Value(int64_t k) const {
    double raw, arg;
    Parts(k, &raw, &arg);
    double w = g * ZT_TN(BesselI0)(arg);
    return raw * w;
  }
};

#if ZT_AUDIO_TIER >= 1
// The series of BesselI0 for two arguments in the two lanes: each lane runs
// BesselI0's own operations in its order and stops with its own test; a
// stopped lane keeps its sum while the other finishes.
inline void BesselI0Two(double x0, double x1, double* r0, double* r1) {
  const __m128d half = _mm_mul_pd(_mm_set_pd(x1, x0), _mm_set1_pd(0.5));
  const __m128d small = _mm_set1_pd(1e-21);
  __m128d sum = _mm_set1_pd(1.0), term = sum;
  __m128d running = _mm_castsi128_pd(_mm_set1_epi32(-1));
  int32_t k = 1;
  do {
    const __m128d q = _mm_div_pd(half, _mm_set1_pd(double(k)));
    ++k;
    // A stopped lane's term is never read again; its sum takes +0.0,
    // which leaves a sum of at least 1 as it is.
    term = _mm_mul_pd(term, _mm_mul_pd(q, q));
    sum = _mm_add_pd(sum, _mm_and_pd(running, term));
    // Ordered: an unordered comparison stops the lane, as in BesselI0.
    running = _mm_and_pd(running, _mm_cmpge_pd(term, _mm_mul_pd(small, sum)));
  } while (_mm_movemask_pd(running) != 0);
  *r0 = _mm_cvtsd_f64(sum);
  *r1 = _mm_cvtsd_f64(_mm_unpackhi_pd(sum, sum));
}
#endif

// Prototype values placed two at a time: the Bessel series, the longest
// part of a value, runs for both at once where the tier has the lanes.
class PrototypeFill {
 public:
  PrototypeFill(const Prototype& h, double* proto) : m_h(h), m_proto(proto) {}
  void Put(int64_t place, int64_t k) {
    if (!m_pending) {
      m_place = place;
      m_k = k;
      m_pending = true;
      return;
    }
    m_pending = false;
#if ZT_AUDIO_TIER >= 1
    double raw0, arg0, raw1, arg1, b0, b1;
    m_h.Parts(m_k, &raw0, &arg0);
    m_h.Parts(k, &raw1, &arg1);
    BesselI0Two(arg0, arg1, &b0, &b1);
    m_proto[m_place] = raw0 * (m_h.g * b0);
    m_proto[place] = raw1 * (m_h.g * b1);
#else
    m_proto[m_place] = m_h.Value(m_k);
    m_proto[place] = m_h.Value(k);
#endif
  }
  void Flush() {
    if (m_pending) m_proto[m_place] = m_h.Value(m_k);
    m_pending = false;
  }

 private:
  const Prototype& m_h;
  double* m_proto;
  int64_t m_place = 0, m_k = 0;
  bool m_pending = false;
};

inline Prototype MakePrototype(int32_t d, float rolloff, float alpha, int32_t n) {
  Prototype p;
  p.r = rolloff;
  p.c = 3.141592653589793 / d;
  p.alpha = alpha;
  p.g = 1.0 / ZT_TN(BesselI0)(double(alpha));
  p.u = 1.0 / double(n - 1);
  p.n = n;
  return p;
}

// The prototype's places: the centre, phase 0's taps, the last place n - 1
// and the other phases' taps. The two makers write the last place at either
// end of the phases, so a phase tap falling on it keeps its maker's value.
inline void FillPrototype(const Prototype& h, int32_t l, int32_t t, int32_t n, bool lastAfterPhases, double* proto) {
  PrototypeFill fill(h, proto);
  proto[0] = h.r;
  for (int32_t m = 1; m < t; ++m) fill.Put(m, int64_t(m) * l);
  if (!lastAfterPhases) fill.Put(n - 1, n - 1);
  for (int32_t p = 1; p < l; ++p) {
    for (int32_t m = 0; m < t; ++m) {
      int64_t place = int64_t(p) * t + m;
      if (place < n) fill.Put(place, p + int64_t(m) * l);
    }
  }
  if (lastAfterPhases) fill.Put(n - 1, n - 1);
  fill.Flush();
}

}  // namespace
}  // namespace TIER_NS

int32_t ZT_TN(MakeResamplerTaps)(int32_t d, int32_t l, int32_t t, float rolloff, float alpha, int32_t n,
                                 double* proto) {
  const TIER_NS::Prototype h = TIER_NS::MakePrototype(d, rolloff, alpha, n);
  TIER_NS::FillPrototype(h, l, t, n, /*lastAfterPhases=*/false, proto);
  // Normalised by the taps of phase 0 of the symmetric filter.
  double s = 0.0;
  for (int32_t m = 1; m < t; ++m) s += proto[m];
  double sum = (((s + proto[0]) + proto[n - 1]) + proto[n - 1]) + s;
  ZT_TN(ScaleF64InPlace)(1.0 / sum, proto, n);
  return 0;
}

int32_t ZT_TN(MakeResamplerTapsScaled)(int32_t d, int32_t l, int32_t t, float rolloff, float alpha, int32_t n,
                                       double* proto) {
  const TIER_NS::Prototype h = TIER_NS::MakePrototype(d, rolloff, alpha, n);
  TIER_NS::FillPrototype(h, l, t, n, /*lastAfterPhases=*/true, proto);
  // Normalised by the taps at the multiples of the input period, summed in
  // filling order.
  double s = 0.0;
  for (int32_t m = 1; m < t; ++m) {
    if ((int64_t(m) * l) % d == 0) s += proto[m];
  }
  for (int32_t p = 1; p < l; ++p) {
    for (int32_t m = 0; m < t; ++m) {
      int64_t place = int64_t(p) * t + m;
      if (place >= n) continue;
      if ((p + int64_t(m) * l) % d == 0) s += proto[place];
    }
  }
  if ((n - 1) % d == 0) s += proto[n - 1];
  double sum = (s + proto[0]) + s;
  ZT_TN(ScaleF64InPlace)(1.0 / sum, proto, n);
  return 0;
}

namespace TIER_NS {
namespace {

enum class Form { Q14, Float };

// The builders' common steps; `design` chooses the prototype maker.
inline PrimitiveStatus Build(ResamplerState** handle, int32_t inRate, int32_t outRate, int32_t taps, float rolloff,
                             float alpha, Form form) {
  ReferenceFloatScope fp;  // the design's arithmetic rounds to nearest, whatever the caller set
  // The rates divided by their greatest common divisor (Euclid's remainders:
  // std::gcd's binary method compiles to bit-scan instructions).
  int32_t g = inRate, rest = outRate;
  while (rest != 0) {
    int32_t next = g % rest;
    g = rest;
    rest = next;
  }
  const int32_t m = inRate / g, l = outRate / g;
  // The step table holds signed 16-bit moves of up to ceil(M / L) samples:
  // rates that need more would make the run read far outside its window.
  if (m / l + 2 > 32767) return StatusBadParameter;
  const int32_t taps4 = int32_t((int64_t(taps) + 3) & ~int64_t(3));
  if (taps4 > 0x40000000) return StatusBadParameter;
  const int32_t t = taps4 / 2, stride = 2 * t + 4;
  const double ratio = double(l) / double(m);
  // The prototype length in single precision, each step rounded to float.
  int32_t d;
  float len;
  const float tiny = 0.00001f;
  if (!(ratio < 1.0)) {
    d = l;
    len = ((float(taps4) + tiny) * 0.5f) * float(l);
  } else {
    d = m;
    len = ((float(double(taps4) * ratio) + tiny) * 0.5f) * float(m);
  }
  int64_t n = int64_t(std::trunc(double(len))) + 1;
  // Where the single-precision formula falls short of T x L + 1 values the
  // filters would read values the prototype does not hold: raise N.
  const int64_t full = int64_t(t) * l + 1;
  if (n < full) n = full;

  const int64_t stepBytes = ((int64_t(l) + 7) & ~int64_t(7)) * 2;
  const int64_t pointerBytes = ((int64_t(l) + 4) & ~int64_t(3)) * int64_t(sizeof(void*));
  const int64_t elem = form == Form::Q14 ? 2 : 4;
  const int64_t blockBytes = int64_t(sizeof(ResamplerState)) + stepBytes + pointerBytes + int64_t(l) * stride * elem;
  const int64_t scratchBytes = n * (form == Form::Q14 ? 2 : 8);
  if (blockBytes + scratchBytes > 0x7FFFFFFE || n + 1 > INT32_MAX / 8) return StatusBadParameter;

  double* proto = AllocDoubleVector(int32_t(n + 1));
  if (!proto) return StatusNoMemory;
  if (!(ratio < 1.0)) {
    ZT_TN(MakeResamplerTaps)(d, l, t, rolloff, alpha, int32_t(n), proto);
  } else {
    ZT_TN(MakeResamplerTapsScaled)(d, l, t, rolloff, alpha, int32_t(n), proto);
  }
  int16_t* q14 = nullptr;
  if (form == Form::Q14) {
    q14 = AllocShortVector(int32_t(n + 1));
    if (!q14) {
      FreeBuffer(proto);
      return StatusNoMemory;
    }
    ZT_TN(ScaleF64InPlace)(16384.0, proto, int32_t(n));
    ZT_TN(QuantizeTapsQ14)(proto, q14, int32_t(n), 1, 0);
    FreeBuffer(proto);
    proto = nullptr;
  }
  uint8_t* block = AllocByteVector(int32_t(blockBytes));
  if (!block) {
    FreeBuffer(q14 ? static_cast<void*>(q14) : static_cast<void*>(proto));
    return StatusNoMemory;
  }
  // Unused room (spare table entries, untapped filter elements) is zeroed
  // so the block's content is the same whatever the allocation held.
  std::memset(block, 0, size_t(blockBytes));
  auto* state = reinterpret_cast<ResamplerState*>(block);
  int16_t* steps = reinterpret_cast<int16_t*>(block + sizeof(ResamplerState));
  void** pointers = reinterpret_cast<void**>(block + sizeof(ResamplerState) + stepBytes);
  uint8_t* filters = block + sizeof(ResamplerState) + stepBytes + pointerBytes;

  // Entry (i M) mod L = floor((i + 1) M / L) - floor(i M / L), then the
  // phase-0 corrections.
  for (int64_t i = 0; i < l; ++i) {
    int64_t a = (i * m) / l, b = ((i + 1) * m) / l;
    steps[(i * m) % l] = int16_t(b - a);
  }
  steps[0] = int16_t(steps[0] + 1);
  const int64_t last = (int64_t(l - 1) * m) % l;
  steps[last] = int16_t(steps[last] - 1);
  for (int32_t p = 0; p < l; ++p) pointers[p] = filters + int64_t(p) * stride * elem;

  auto put = [&](int32_t phase, int32_t element, int64_t place) {
    uint8_t* f = static_cast<uint8_t*>(pointers[phase]);
    if (form == Form::Q14) {
      StoreAt<int16_t>(f, element, q14[place]);
    } else {
      StoreAt<float>(f, element, float(proto[place]));
    }
  };
  put(0, t, 0);
  for (int32_t k = 1; k < t; ++k) {
    put(0, t + k, k);
    put(0, t - k, k);
  }
  put(0, 0, n - 1);
  put(0, 2 * t, n - 1);
  for (int32_t p = 1; p < l; ++p) {
    for (int32_t k = 0; k < t; ++k) {
      int64_t place = int64_t(p) * t + k;
      put(p, t - 1 - k, place);
      put(l - p, t + k, place);
    }
  }
  FreeBuffer(q14 ? static_cast<void*>(q14) : static_cast<void*>(proto));

  state->inRate = m;
  state->outRate = l;
  state->tapScale = form == Form::Q14 ? 0.00006103515625f : 1.0f;
  state->halfTaps = t;
  state->flags = 0;
  state->stepTable = steps;
  state->phaseFilters = pointers;
  state->reserved = 0;
  *handle = state;
  return StatusOk;
}

inline PrimitiveStatus CheckInit(ResamplerState** handle, int32_t inRate, int32_t outRate, int32_t taps, float rolloff,
                                 float alpha) {
  if (!handle) return StatusNullPointer;
  if (inRate < 1 || outRate < 1 || taps < 1) return StatusBadSize;
  // Written so that a NaN rolloff or alpha fails too.
  if (!(rolloff > 0.0f && rolloff <= 1.0f) || !(alpha >= 1.0f)) return StatusBadParameter;
  return StatusOk;
}

}  // namespace
}  // namespace TIER_NS

PrimitiveStatus ZT_TN(BuildResamplerS16)(ResamplerState** handle, int32_t inRate, int32_t outRate, int32_t taps,
                                         float rolloff, float alpha) {
  return TIER_NS::Build(handle, inRate, outRate, taps, rolloff, alpha, TIER_NS::Form::Q14);
}
PrimitiveStatus ZT_TN(BuildResamplerS16Kind2)(ResamplerState** handle, int32_t inRate, int32_t outRate, int32_t taps,
                                              float rolloff, float alpha) {
  return TIER_NS::Build(handle, inRate, outRate, taps, rolloff, alpha, TIER_NS::Form::Float);
}
PrimitiveStatus ZT_TN(BuildResamplerF32)(ResamplerState** handle, int32_t inRate, int32_t outRate, int32_t taps,
                                         float rolloff, float alpha) {
  return TIER_NS::Build(handle, inRate, outRate, taps, rolloff, alpha, TIER_NS::Form::Float);
}

PrimitiveStatus ZT_T(InitResamplerS16)(ResamplerState** handle, int32_t inRate, int32_t outRate, int32_t taps,
                                       float rolloff, float alpha, int32_t kind) {
  PrimitiveStatus st = TIER_NS::CheckInit(handle, inRate, outRate, taps, rolloff, alpha);
  if (st != StatusOk) return st;
  st = kind == 2 ? ZT_TN(BuildResamplerS16Kind2)(handle, inRate, outRate, taps, rolloff, alpha)
                 : ZT_TN(BuildResamplerS16)(handle, inRate, outRate, taps, rolloff, alpha);
  if (st == StatusOk) (*handle)->flags |= kind == 2 ? kResamplerKind2 : kResamplerOtherKind;
  return st;
}

PrimitiveStatus ZT_T(InitResamplerF32)(ResamplerState** handle, int32_t inRate, int32_t outRate, int32_t taps,
                                       float rolloff, float alpha, int32_t kind) {
  PrimitiveStatus st = TIER_NS::CheckInit(handle, inRate, outRate, taps, rolloff, alpha);
  if (st != StatusOk) return st;
  st = ZT_TN(BuildResamplerF32)(handle, inRate, outRate, taps, rolloff, alpha);
  if (st == StatusOk) (*handle)->flags |= kind == 2 ? kResamplerKind2 : kResamplerOtherKind;
  return st;
}

#if ZT_AUDIO_TIER == 0 || ZT_AUDIO_TIER == 4
#if ZT_AUDIO_TIER == 0
PrimitiveStatus FreeResampler_T0to3(ResamplerState* state) {
#else
PrimitiveStatus FreeResampler_T4to5(ResamplerState* state) {
#endif
  if (!state) return StatusNullPointer;
  FreeBuffer(state);
  return StatusOk;
}
#endif

// ---- Dot products ----

#if ZT_AUDIO_TIER == 0
void DotProductS16Kernel(const int16_t* a, const int16_t* b, int32_t n, int64_t* result) {
  int64_t sum = 0;
  for (int32_t k = 0; k < n; ++k) sum += int32_t(LoadAt<int16_t>(a, k)) * LoadAt<int16_t>(b, k);
  *result = sum;
}
PrimitiveStatus DotProductS16(const int16_t* a, const int16_t* b, int32_t n, int64_t* result) {
  if (!a || !b || !result) return StatusNullPointer;
  if (n < 1) return StatusBadSize;
  DotProductS16Kernel(a, b, n, result);
  return StatusOk;
}
#else
namespace TIER_NS {
namespace {
// pmaddwd sums the products of adjacent pairs into four 32-bit lanes. The one
// pair sum past the signed 32-bit range is 2^31 (all four elements -32768),
// which pmaddwd wraps to 0x80000000; no other sum takes that value, so that
// lane is widened as positive and every lane is exact in 64 bits.
inline void AddPairSums(__m128i pairs, __m128i& s01, __m128i& s23) {
  const __m128i wrapped = _mm_cmpeq_epi32(pairs, _mm_set1_epi32(INT32_MIN));
  const __m128i sign = _mm_andnot_si128(wrapped, _mm_srai_epi32(pairs, 31));
  s01 = _mm_add_epi64(s01, _mm_unpacklo_epi32(pairs, sign));
  s23 = _mm_add_epi64(s23, _mm_unpackhi_epi32(pairs, sign));
}
inline __m128i Load8(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load4(const int16_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
}  // namespace
}  // namespace TIER_NS

void ZT_T(DotProductS16)(const int16_t* a, const int16_t* b, int64_t* result, int32_t n) {
  // Blocks of 16, then 8, then 4 into four 64-bit partial sums, then single
  // products: every step is exact, so the value is the same in every tier.
  using namespace TIER_NS;
  __m128i s01 = _mm_setzero_si128(), s23 = _mm_setzero_si128();
  int32_t k = 0;
  for (; n - k >= 16; k += 16) {
    AddPairSums(_mm_madd_epi16(Load8(a + k), Load8(b + k)), s01, s23);
    AddPairSums(_mm_madd_epi16(Load8(a + k + 8), Load8(b + k + 8)), s01, s23);
  }
  if (n - k >= 8) {
    AddPairSums(_mm_madd_epi16(Load8(a + k), Load8(b + k)), s01, s23);
    k += 8;
  }
  if (n - k >= 4) {
    AddPairSums(_mm_madd_epi16(Load4(a + k), Load4(b + k)), s01, s23);
    k += 4;
  }
  int64_t tail = 0;
  for (; k < n; ++k) tail += int32_t(LoadAt<int16_t>(a, k)) * LoadAt<int16_t>(b, k);
  const __m128i s = _mm_add_epi64(s01, s23);
  *result = int64_t(_mm_cvtsi128_si64(s)) + int64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s))) + tail;
}
#endif

#if ZT_AUDIO_TIER == 0 || ZT_AUDIO_TIER == 1 || ZT_AUDIO_TIER == 2 || ZT_AUDIO_TIER == 4
#if ZT_AUDIO_TIER == 0
PrimitiveStatus DotProductS16F32(const int16_t* a, const float* b, int32_t n, double* result) {
#elif ZT_AUDIO_TIER == 1
PrimitiveStatus DotProductS16F32_T1(const int16_t* a, const float* b, int32_t n, double* result) {
#elif ZT_AUDIO_TIER == 2
PrimitiveStatus DotProductS16F32_T2to3(const int16_t* a, const float* b, int32_t n, double* result) {
#else
PrimitiveStatus DotProductS16F32_T4to5(const int16_t* a, const float* b, int32_t n, double* result) {
#endif
  // Exact products summed in double in index order; the sum is delivered
  // rounded to single precision.
  double acc = 0.0;
  for (int32_t k = 0; k < n; ++k) acc += double(float(LoadAt<int16_t>(a, k))) * double(LoadAt<float>(b, k));
  *result = double(float(acc));
  return StatusOk;
}
#endif

namespace TIER_NS {
namespace {

inline double ProductF64(const float* a, const float* b, int32_t k) {
  return double(LoadAt<float>(a, k)) * double(LoadAt<float>(b, k));
}

inline bool Aligned(const void* p, uintptr_t to) { return (reinterpret_cast<uintptr_t>(p) & (to - 1)) == 0; }

// Exact double products of elements k .. k + 3: (k, k + 1) and (k + 2, k + 3).
struct ProductQuad {
  __m128d lo, hi;
};
// Two exact double products of elements k and k + 1, as two lanes.
inline __m128d ProductPair(const float* a, const float* b, int32_t k) {
  __m128 va = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + k)));
  __m128 vb = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + k)));
  return _mm_mul_pd(_mm_cvtps_pd(va), _mm_cvtps_pd(vb));
}
// Pairs of two-float loads widen straight from memory (cvtps2pd m64).
inline ProductQuad ProductFour(const float* a, const float* b, int32_t k) {
  return {ProductPair(a, b, k), ProductPair(a, b, k + 2)};
}
// Elements k and k + 1 into lanes 0 and 1, from any address.
inline __m128 LoadTwoFloats(const float* p) {
  return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
inline double Low(__m128d v) { return _mm_cvtsd_f64(v); }
inline double High(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

inline double SumF64InOrder(const float* a, const float* b, int32_t n) {
  double s = 0.0;
  for (int32_t k = 0; k < n; ++k) s += ProductF64(a, b, k);
  return s;
}

[[maybe_unused]] inline double SumF64Tier1(const float* a, const float* b, int32_t n) {
  double s = 0.0;
  __m128d v = _mm_setzero_pd(), w = _mm_setzero_pd();
  int32_t k = 0;
  if ((reinterpret_cast<uintptr_t>(a) & 7) == 4) s += ProductF64(a, b, k++);
  for (; n - k >= 12; k += 12) {
    const ProductQuad q = ProductFour(a, b, k);
    const ProductQuad r = ProductFour(a, b, k + 4);
    const ProductQuad t = ProductFour(a, b, k + 8);
    v = _mm_add_pd(v, q.lo);
    w = _mm_add_pd(w, q.hi);
    v = _mm_add_pd(v, r.lo);
    // q6 .. q11 into the scalar sum one at a time, in order.
    s += Low(r.hi);
    s += High(r.hi);
    s += Low(t.lo);
    s += High(t.lo);
    s += Low(t.hi);
    s += High(t.hi);
  }
  for (int32_t j = n - 1; j >= k; --j) s += ProductF64(a, b, j);
  return s + ((Low(v) + Low(w)) + (High(v) + High(w)));
}

[[maybe_unused]] inline double SumF64Tier2(const float* a, const float* b, int32_t n) {
  double r = 0.0;
  int32_t k = 0;
  if (n >= 8) {
    __m128d pa = _mm_setzero_pd(), pb = _mm_setzero_pd();
    for (; n - k >= 8; k += 8) {
      const ProductQuad q = ProductFour(a, b, k);
      const ProductQuad t = ProductFour(a, b, k + 4);
      pa = _mm_add_pd(pa, q.lo);
      pb = _mm_add_pd(pb, q.hi);
      pa = _mm_add_pd(pa, t.lo);
      pb = _mm_add_pd(pb, t.hi);
    }
    r = (Low(pa) + Low(pb)) + (High(pa) + High(pb));
  }
  for (; k < n; ++k) r += ProductF64(a, b, k);
  return r;
}

[[maybe_unused]] inline double SumF64Tier3to5(const float* a, const float* b, int32_t n) {
  __m128d v = _mm_setzero_pd(), w = _mm_setzero_pd();
  int32_t k = 0;
  for (; n - k >= 6; k += 6) {
    const ProductQuad q = ProductFour(a, b, k);
    v = _mm_add_pd(v, q.lo);
    w = _mm_add_pd(w, q.hi);
    v = _mm_add_pd(v, ProductPair(a, b, k + 4));
  }
  double wLow = Low(w);
  for (; k < n; ++k) wLow += ProductF64(a, b, k);
  return (Low(v) + wLow) + (High(v) + High(w));
}

// One block of six of the tier 3 to 5 grouping into V and W.
inline void BlockOfSix(const float* a, const float* b, int32_t k, __m128d& v, __m128d& w) {
  const ProductQuad q = ProductFour(a, b, k);
  v = _mm_add_pd(v, q.lo);
  w = _mm_add_pd(w, q.hi);
  v = _mm_add_pd(v, ProductPair(a, b, k + 4));
}
inline double FinishTier3to5(const float* a, const float* b, int32_t n, int32_t k, __m128d v, __m128d w) {
  for (; n - k >= 6; k += 6) BlockOfSix(a, b, k, v, w);
  double wLow = Low(w);
  for (; k < n; ++k) wLow += ProductF64(a, b, k);
  return (Low(v) + wLow) + (High(v) + High(w));
}

// Four sums of the tier 3 to 5 grouping side by side, each exactly as
// SumF64Tier3to5 forms it; the accumulators are named so that they stay in
// registers.
[[maybe_unused]] inline void SumF64Tier3to5Four(const float* const* a, const float* const* b, const int32_t* n,
                                                double* r) {
  __m128d v0 = _mm_setzero_pd(), w0 = v0, v1 = v0, w1 = v0, v2 = v0, w2 = v0, v3 = v0, w3 = v0;
  const int32_t common = std::min(std::min(n[0], n[1]), std::min(n[2], n[3]));
  const float *a0 = a[0], *a1 = a[1], *a2 = a[2], *a3 = a[3], *b0 = b[0], *b1 = b[1], *b2 = b[2], *b3 = b[3];
  int32_t k = 0;
  for (; common - k >= 6; k += 6) {
    BlockOfSix(a0, b0, k, v0, w0);
    BlockOfSix(a1, b1, k, v1, w1);
    BlockOfSix(a2, b2, k, v2, w2);
    BlockOfSix(a3, b3, k, v3, w3);
  }
  r[0] = FinishTier3to5(a0, b0, n[0], k, v0, w0);
  r[1] = FinishTier3to5(a1, b1, n[1], k, v1, w1);
  r[2] = FinishTier3to5(a2, b2, n[2], k, v2, w2);
  r[3] = FinishTier3to5(a3, b3, n[3], k, v3, w3);
}

// Single-precision sums of the vector tiers: four four-lane accumulators,
// products and additions all in float, grouped as the tier's paths group
// them (which depends on the two addresses).
struct QuadSum {
  __m128 q0 = _mm_setzero_ps(), q1 = _mm_setzero_ps(), q2 = _mm_setzero_ps(), q3 = _mm_setzero_ps();
  const float* a;
  const float* b;
  int32_t n;
  int32_t k = 0;
  QuadSum(const float* x, const float* y, int32_t count) : a(x), b(y), n(count) {}
  __m128 P4(int32_t i) const { return _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)); }
  void Single() {  // lane 0 of Q0 only
    q0 = _mm_add_ss(q0, _mm_mul_ss(_mm_set_ss(LoadAt<float>(a, k)), _mm_set_ss(LoadAt<float>(b, k))));
    ++k;
  }
  void Block1() {
    q0 = _mm_add_ps(q0, P4(k));
    k += 4;
  }
  void Block3() {
    q0 = _mm_add_ps(q0, P4(k));
    q1 = _mm_add_ps(q1, P4(k + 4));
    q2 = _mm_add_ps(q2, P4(k + 8));
    k += 12;
  }
  void Block2() {
    q0 = _mm_add_ps(q0, P4(k));
    q1 = _mm_add_ps(q1, P4(k + 4));
    k += 8;
  }
  void Core() {
    for (; n - k >= 16; k += 16) {
      q0 = _mm_add_ps(q0, P4(k));
      q1 = _mm_add_ps(q1, P4(k + 4));
      q2 = _mm_add_ps(q2, P4(k + 8));
      q3 = _mm_add_ps(q3, P4(k + 12));
    }
  }
  float Finish() {
    for (; n - k >= 2; k += 2) {  // lanes 0 and 1 of Q0; lanes 2 and 3 keep their bits
      const __m128 p = _mm_mul_ps(LoadTwoFloats(a + k), LoadTwoFloats(b + k));
      q0 = _mm_shuffle_ps(_mm_add_ps(q0, p), q0, _MM_SHUFFLE(3, 2, 1, 0));
    }
    if (k < n) Single();
    const __m128 q = _mm_add_ps(_mm_add_ps(q0, q1), _mm_add_ps(q2, q3));
    const __m128 t = _mm_add_ps(q, _mm_movehl_ps(q, q));  // lanes 0 + 2 and 1 + 3
    return _mm_cvtss_f32(_mm_add_ss(_mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 1, 1, 1)), t));
  }
};

inline float SumF32Pairs(const float* a, const float* b, int32_t n) {
  // Lane 0 is L0 and lane 1 is L1; the upper lanes are never read.
  __m128 l = _mm_setzero_ps();
  int32_t k = 0;
  for (; k + 2 <= n; k += 2) l = _mm_add_ps(l, _mm_mul_ps(LoadTwoFloats(a + k), LoadTwoFloats(b + k)));
  float l0 = _mm_cvtss_f32(l), l1 = _mm_cvtss_f32(_mm_shuffle_ps(l, l, _MM_SHUFFLE(1, 1, 1, 1)));
  if (k < n) l1 += LoadAt<float>(a, k) * LoadAt<float>(b, k);
  return l1 + l0;
}

[[maybe_unused]] inline float SumF32Vector(const float* a, const float* b, int32_t n, int tier) {
  if (n <= 15) return SumF32Pairs(a, b, n);
  if (Aligned(a, 16) && Aligned(b, 16)) {
    QuadSum s(a, b, n);
    s.Core();
    return s.Finish();
  }
  if (tier >= 3) {
    if (!Aligned(a, 4) || !Aligned(b, 4)) return QuadSum(a, b, n).Finish();
    if (Aligned(a, 16)) std::swap(a, b);  // only the first was aligned
    QuadSum s(a, b, n);
    while (s.k < n && !Aligned(b + s.k, 16)) s.Single();
    if (s.k == n) return s.Finish();
    if (Aligned(a + s.k, 16)) {
      s.Core();
    } else {
      s.Block1();
      while (n - s.k >= 16) s.Block3();
    }
    return s.Finish();
  }
  if (Aligned(a, 4) && !Aligned(b, 4)) std::swap(a, b);
  QuadSum s(a, b, n);
  while (s.k < n && !Aligned(b + s.k, 16)) s.Single();
  if (s.k == n) return s.Finish();
  if (Aligned(a + s.k, 16) || tier == 2) {
    s.Core();  // tier 2 takes the core's blocks and lanes either way
  } else {
    uintptr_t mod = reinterpret_cast<uintptr_t>(a + s.k) & 15;
    if (mod == 4 || mod == 12) {
      while (n - s.k >= 8) s.Block2();
    } else {
      while (n - s.k >= 12) s.Block3();
    }
  }
  return s.Finish();
}

}  // namespace
}  // namespace TIER_NS

PrimitiveStatus ZT_TN(DotProductF32ToF64)(const float* a, const float* b, int32_t n, double* result) {
  if (!a || !b || !result) return StatusNullPointer;
  if (n < 1) return StatusBadSize;
#if ZT_AUDIO_TIER == 0
  *result = TIER_NS::SumF64InOrder(a, b, n);
#elif ZT_AUDIO_TIER == 2
  *result = TIER_NS::SumF64Tier2(a, b, n);
#else
  ZT_T(DotProductF32ToF64Kernel)(a, b, n, result);
#endif
  return StatusOk;
}

#if ZT_AUDIO_TIER == 1
void DotProductF32ToF64Kernel_T1(const float* a, const float* b, int32_t n, double* result) {
  *result = TIER_NS::SumF64Tier1(a, b, n);
}
#elif ZT_AUDIO_TIER >= 3
void ZT_T(DotProductF32ToF64Kernel)(const float* a, const float* b, int32_t n, double* result) {
  *result = TIER_NS::SumF64Tier3to5(a, b, n);
}
#endif

void ZT_TN(DotProductF32Kernel)(const float* a, const float* b, int32_t n, float* result) {
#if ZT_AUDIO_TIER == 0
  *result = float(TIER_NS::SumF64InOrder(a, b, n));
#else
  *result = TIER_NS::SumF32Vector(a, b, n, ZT_AUDIO_TIER);
#endif
}

PrimitiveStatus ZT_TN(DotProductF32)(const float* a, const float* b, int32_t n, float* result) {
  if (!a || !b || !result) return StatusNullPointer;
  if (n < 1) return StatusBadSize;
  ZT_TN(DotProductF32Kernel)(a, b, n, result);
  return StatusOk;
}

// ---- The runs ----

namespace TIER_NS {
namespace {

#if ZT_AUDIO_TIER == 0
inline void DotS16Q14(const int16_t* w, const int16_t* t, int32_t n, int64_t* r) { DotProductS16(w, t, n, r); }
inline void DotS16F32(const int16_t* w, const float* t, int32_t n, double* r) { DotProductS16F32(w, t, n, r); }
#elif ZT_AUDIO_TIER == 1
inline void DotS16Q14(const int16_t* w, const int16_t* t, int32_t n, int64_t* r) { DotProductS16_T1(w, t, r, n); }
inline void DotS16F32(const int16_t* w, const float* t, int32_t n, double* r) { DotProductS16F32_T1(w, t, n, r); }
#elif ZT_AUDIO_TIER <= 3
inline void DotS16Q14(const int16_t* w, const int16_t* t, int32_t n, int64_t* r) { ZT_T(DotProductS16)(w, t, r, n); }
inline void DotS16F32(const int16_t* w, const float* t, int32_t n, double* r) { DotProductS16F32_T2to3(w, t, n, r); }
#else
inline void DotS16Q14(const int16_t* w, const int16_t* t, int32_t n, int64_t* r) { ZT_T(DotProductS16)(w, t, r, n); }
inline void DotS16F32(const int16_t* w, const float* t, int32_t n, double* r) { DotProductS16F32_T4to5(w, t, n, r); }
#endif

// Four sums of DotProductS16F32 side by side: each is its own chain of
// additions in index order, as the single form adds them, and each is
// delivered rounded to single precision; the four chains only overlap in
// time.
[[maybe_unused]] inline void SumS16F32Four(const int16_t* const* a, const float* const* b, const int32_t* n,
                                           double* r) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  const int32_t common = std::min(std::min(n[0], n[1]), std::min(n[2], n[3]));
  const int16_t *a0 = a[0], *a1 = a[1], *a2 = a[2], *a3 = a[3];
  const float *b0 = b[0], *b1 = b[1], *b2 = b[2], *b3 = b[3];
  auto product = [](const int16_t* x, const float* y, int32_t k) {
    return double(float(LoadAt<int16_t>(x, k))) * double(LoadAt<float>(y, k));
  };
  int32_t k = 0;
  for (; k < common; ++k) {
    s0 += product(a0, b0, k);
    s1 += product(a1, b1, k);
    s2 += product(a2, b2, k);
    s3 += product(a3, b3, k);
  }
  for (int32_t i = k; i < n[0]; ++i) s0 += product(a0, b0, i);
  for (int32_t i = k; i < n[1]; ++i) s1 += product(a1, b1, i);
  for (int32_t i = k; i < n[2]; ++i) s2 += product(a2, b2, i);
  for (int32_t i = k; i < n[3]; ++i) s3 += product(a3, b3, i);
  r[0] = double(float(s0));
  r[1] = double(float(s1));
  r[2] = double(float(s2));
  r[3] = double(float(s3));
}

// Steps 1 to 9 of the run, common to both sample types; `output` forms and
// stores one output from the window and its phase filter.
template <typename Sample, typename Output, typename Batch>
inline PrimitiveStatus Run(const ResamplerState* state, const Sample* src, int32_t length, void* dst, float gain,
                           double* time, int32_t* outCount, Output output, Batch batch) {
  if (!state || !src || !dst || !outCount || !time) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  const int64_t m = state->inRate, l = state->outRate;
  const int32_t halfTaps = state->halfTaps;
  const double r = double(l) / double(m);
  const double g = (r <= 1.0 ? r : 1.0) * double(state->tapScale) * double(gain);
  const double t = *time;
  // A time that is negative, not a number or past the 31-bit positions
  // would place the window outside any buffer: refused, nothing written.
  if (!(t >= 0.0 && t < 2147483647.0)) return StatusBadParameter;
  const int32_t i = TruncateDoubleToInt32(t);
  const double frac = t - i;
  const int64_t s = TruncateDoubleToInt32(frac * double(l) + 0.5);
  const Sample* p = src + (int64_t(i) + 1 - halfTaps - (s == 0 ? 1 : 0));
  int64_t c = int64_t(i) * l + s;
  const int64_t e = (int64_t(i) + length) * l;
  int32_t written = 0;
  // c % l followed from output to output without a division per output.
  const int64_t phaseStep = m % l;
  int64_t phase = c % l;
  // Outputs go in batches of up to four: independent sums in flight hide
  // the latency of each one's chain of additions.
  while (c < e) {
    const Sample* w[4];
    const void* f[4];
    int32_t n[4];
    int32_t count = 0;
    for (; count < 4 && c < e; ++count) {
      n[count] = 2 * halfTaps + (phase == 0 ? 1 : 0);
      w[count] = p;
      f[count] = state->phaseFilters[phase];
      p += state->stepTable[phase];
      c += m;
      phase += phaseStep;
      if (phase >= l) phase -= l;
    }
    if (count == 4) {
      batch(written, w, f, n, g);
    } else {
      for (int32_t j = 0; j < count; ++j) output(written + j, w[j], f[j], n[j], g);
    }
    written += count;
  }
  *outCount = written;
  *time = double(c - s) / double(l) + frac;
  return StatusOk;
}

// ---- The runs over widened data ----
//
// Every product of the float-tap runs is double(sample) x double(tap), exact
// whichever way it is formed. Widening the window's samples once per block
// of outputs, and each phase's taps once per run, leaves the loops only the
// multiplications and additions, in the same order as above: the sums, and
// so the outputs, are the same.

// Small enough for the stack of any thread that runs the audio engine.
constexpr int32_t kWideBlock = 128;                 // outputs per block at the most
constexpr int64_t kWideRoom = 1024;                 // widened samples one block may span
constexpr int64_t kWideTapsMax = int64_t(1) << 21;  // doubles of the widened tap table

inline void Widen(const float* src, int64_t n, double* dst) {
  int64_t k = 0;
#if ZT_AUDIO_TIER >= 1
  for (; k + 4 <= n; k += 4) {
    const __m128 v = _mm_loadu_ps(src + k);
    _mm_storeu_pd(dst + k, _mm_cvtps_pd(v));
    _mm_storeu_pd(dst + k + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
  }
#endif
  for (; k < n; ++k) dst[k] = double(LoadAt<float>(src, k));
}
inline void Widen(const int16_t* src, int64_t n, double* dst) {
  int64_t k = 0;
#if ZT_AUDIO_TIER >= 1
  for (; k + 4 <= n; k += 4) {
    const __m128i h = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + k));
    const __m128i v = _mm_srai_epi32(_mm_unpacklo_epi16(h, h), 16);
    _mm_storeu_pd(dst + k, _mm_cvtepi32_pd(v));
    _mm_storeu_pd(dst + k + 2, _mm_cvtepi32_pd(_mm_unpackhi_epi64(v, v)));
  }
#endif
  for (; k < n; ++k) dst[k] = double(LoadAt<int16_t>(src, k));
}

// Each phase's 2T + 1 taps in double, filled on a phase's first use.
class WideTaps {
 public:
  explicit WideTaps(const ResamplerState* s) : m_filters(s->phaseFilters), m_taps(2 * s->halfTaps + 1) {
    const int64_t l = s->outRate;
    m_stride = (int64_t(m_taps) + 1) & ~int64_t(1);
    if (l * m_stride > kWideTapsMax || l > INT32_MAX) return;
    m_rows = AllocDoubleVector(int32_t(l * m_stride));
    m_ready = AllocByteVector(int32_t(l));
    if (m_ready) std::memset(m_ready, 0, size_t(l));
  }
  ~WideTaps() {
    if (m_rows) FreeBuffer(m_rows);
    if (m_ready) FreeBuffer(m_ready);
  }
  WideTaps(const WideTaps&) = delete;
  WideTaps& operator=(const WideTaps&) = delete;
  bool Ok() const { return m_rows && m_ready; }
  const double* Row(int64_t phase) {
    double* r = m_rows + phase * m_stride;
    if (!m_ready[phase]) {
      Widen(static_cast<const float*>(m_filters[phase]), m_taps, r);
      m_ready[phase] = 1;
    }
    return r;
  }

 private:
  void* const* m_filters;
  int32_t m_taps;
  int64_t m_stride = 0;
  double* m_rows = nullptr;
  uint8_t* m_ready = nullptr;
};

// The taps as the state holds them, widened by the sums as they load them:
// for runs too short to repay a widened table.
class FloatTaps {
 public:
  explicit FloatTaps(const ResamplerState* s) : m_filters(s->phaseFilters) {}
  bool Ok() const { return true; }
  const float* Row(int64_t phase) const { return static_cast<const float*>(m_filters[phase]); }

 private:
  void* const* m_filters;
};

inline double Wide(double v) { return v; }
inline double Wide(float v) { return double(v); }

// Steps 1 to 9 as Run takes them, with the outputs formed in blocks from
// widened samples and taps: `group` forms outputs k .. k + G - 1 from their
// windows, taps and counts, `single` one output. A block ends where its
// windows would span more than the widening room; filters longer than the
// room, and runs whose tap table cannot be had, go through `direct` (Run's
// own per-output form) instead.
//
// With a `rows` handler, the run first takes whole cycles of L outputs while
// at least one remains: output j + qL of a stretch of cycles has output j's
// phase, and its window starts qM samples after output j's, so the outputs
// of one phase can share one reading of its taps. rows(most, cycle, p, taps,
// g, first) forms the outputs of up to `most` cycles from window start p
// into dst[first ...] and returns how many cycles it took (0: none, the
// per-output path goes on from there).
struct NoRows {};
constexpr int32_t kRowsPhasesMax = 512;  // L of the stretches at the most
struct Cycle {
  int32_t off[kRowsPhasesMax];  // window start of each output, from the first's
  int32_t n[kRowsPhasesMax];    // its tap count
  int64_t phase[kRowsPhasesMax];
  int64_t l, m;
  int64_t read;  // samples the windows of one cycle read
};

template <int32_t G, typename Taps = WideTaps, typename Sample, typename Group, typename Single, typename Direct,
          typename Rows = NoRows>
inline PrimitiveStatus RunWide(const ResamplerState* state, const Sample* src, int32_t length, float gain, double* time,
                               int32_t* outCount, Group group, Single single, Direct direct, Rows rows = {}) {
  if (!state || !src || !outCount || !time) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  const int64_t m = state->inRate, l = state->outRate;
  const int32_t halfTaps = state->halfTaps;
  const double r = double(l) / double(m);
  const double g = (r <= 1.0 ? r : 1.0) * double(state->tapScale) * double(gain);
  const double t = *time;
  if (!(t >= 0.0 && t < 2147483647.0)) return StatusBadParameter;
  const int32_t i = TruncateDoubleToInt32(t);
  const double frac = t - i;
  const int64_t s = TruncateDoubleToInt32(frac * double(l) + 0.5);
  const Sample* p = src + (int64_t(i) + 1 - halfTaps - (s == 0 ? 1 : 0));
  int64_t c = int64_t(i) * l + s;
  const int64_t e = (int64_t(i) + length) * l;
  int32_t written = 0;
  const int64_t phaseStep = m % l;
  int64_t phase = c % l;
  const int64_t span = 2 * int64_t(halfTaps) + 1;
  Taps taps(state);
  const bool wide = taps.Ok() && span <= kWideRoom;
  alignas(16) double xs[kWideRoom];
  if constexpr (!std::is_same_v<Rows, NoRows>) {
    if (wide && l <= kRowsPhasesMax && c + (l - 1) * m < e) {
      Cycle cyc;
      cyc.l = l;
      cyc.m = m;
      cyc.read = 0;
      int64_t at = 0, ph = phase;
      for (int64_t j = 0; j < l; ++j) {
        cyc.off[j] = int32_t(at);
        cyc.phase[j] = ph;
        cyc.n[j] = 2 * halfTaps + (ph == 0 ? 1 : 0);
        cyc.read = std::max<int64_t>(cyc.read, at + cyc.n[j]);
        at += state->stepTable[ph];
        ph += phaseStep;
        if (ph >= l) ph -= l;
      }
      while (c + (l - 1) * m < e) {
        const int64_t cycles = ((e - c + m - 1) / m) / l;
        const int32_t q = rows(int32_t(std::min<int64_t>(cycles, 4)), cyc, p, taps, g, written);
        if (q == 0) break;
        written += q * int32_t(l);
        c += q * l * m;
        p += q * m;
      }
    }
  }
  while (c < e) {
    const Sample* w[kWideBlock];
    int64_t ph[kWideBlock];
    int32_t n[kWideBlock];
    int32_t count = 0;
    const Sample* const first = p;
    const Sample* last = p;
    const Sample* end = p;  // past the last sample any window of the block reads
    for (; count < kWideBlock && c < e; ++count) {
      // A block ends where its windows would outgrow the room.
      if (count > 0 && (p - first) + span > kWideRoom) break;
      n[count] = 2 * halfTaps + (phase == 0 ? 1 : 0);
      w[count] = last = p;
      if (p + n[count] > end) end = p + n[count];
      ph[count] = phase;
      p += state->stepTable[phase];
      c += m;
      phase += phaseStep;
      if (phase >= l) phase -= l;
    }
    const int64_t room = (last - first) + span;
    if (wide && room <= kWideRoom) {
      // Only the samples the windows read are read; the room past them
      // (under the last window's unused tap) holds zeros.
      const int64_t read = end - first;
      Widen(first, read, xs);
      for (int64_t k = read; k < room; ++k) xs[k] = 0.0;
      const double* x[kWideBlock];
      decltype(taps.Row(0)) f[kWideBlock];
      for (int32_t j = 0; j < count; ++j) {
        x[j] = xs + (w[j] - first);
        f[j] = taps.Row(ph[j]);
      }
      int32_t j = 0;
      for (; j + G <= count; j += G) group(written + j, x + j, f + j, n + j, g);
      for (; j < count; ++j) single(written + j, x[j], f[j], n[j], g);
    } else {
      for (int32_t j = 0; j < count; ++j) direct(written + j, w[j], state->phaseFilters[ph[j]], n[j], g);
    }
    written += count;
  }
  *outCount = written;
  *time = double(c - s) / double(l) + frac;
  return StatusOk;
}

#if ZT_AUDIO_TIER >= 1
// The 16-bit runs' taps for two outputs in the two lanes of a vector: the
// row of phase p holds, tap by tap, phase p's tap beside the tap of the
// phase after it, (p + M) mod L, which the next output takes. A phase's taps
// past its own count are zero there: the lane then adds exact zeros, which
// change at most the sign of a zero sum, and that gives a zero sample
// either way.
class PairTaps {
 public:
  explicit PairTaps(const ResamplerState* s)
      : m_filters(s->phaseFilters), m_half(s->halfTaps), m_l(s->outRate), m_step(s->inRate % s->outRate) {
    m_span = 2 * int64_t(m_half) + 1;
    m_stride = 2 * m_span;
    if (int64_t(m_l) * m_stride > kWideTapsMax) return;
    m_rows = AllocDoubleVector(int32_t(int64_t(m_l) * m_stride));
    m_ready = AllocByteVector(m_l);
    if (m_ready) std::memset(m_ready, 0, size_t(m_l));
  }
  ~PairTaps() {
    if (m_rows) FreeBuffer(m_rows);
    if (m_ready) FreeBuffer(m_ready);
  }
  PairTaps(const PairTaps&) = delete;
  PairTaps& operator=(const PairTaps&) = delete;
  bool Ok() const { return m_rows && m_ready; }
  const double* Row(int64_t phase) {
    double* r = m_rows + phase * m_stride;
    if (!m_ready[phase]) {
      int64_t next = phase + m_step;
      if (next >= m_l) next -= m_l;
      Fill(r, phase);
      Fill(r + 1, next);
      m_ready[phase] = 1;
    }
    return r;
  }

 private:
  void Fill(double* r, int64_t phase) const {
    const float* f = static_cast<const float*>(m_filters[phase]);
    const int64_t n = 2 * int64_t(m_half) + (phase == 0 ? 1 : 0);
    for (int64_t k = 0; k < m_span; ++k) r[2 * k] = k < n ? double(LoadAt<float>(f, k)) : 0.0;
  }
  void* const* m_filters;
  int32_t m_half, m_l;
  int64_t m_step, m_span = 0, m_stride = 0;
  double* m_rows = nullptr;
  uint8_t* m_ready = nullptr;
};

// Samples k of two windows into the two lanes.
inline __m128d TwoWindows(const double* a, const double* b, int32_t k) {
  return _mm_loadh_pd(_mm_load_sd(a + k), b + k);
}

// Eight outputs as four lane pairs, each lane its own chain of additions in
// index order over 2T + 1 taps.
inline void SumInOrderPairs(const double* const* x, const double* const* f, int32_t span, double* r) {
  __m128d a0 = _mm_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
  const double *f0 = f[0], *f1 = f[2], *f2 = f[4], *f3 = f[6];
  for (int32_t k = 0; k < span; ++k) {
    a0 = _mm_add_pd(a0, _mm_mul_pd(TwoWindows(x[0], x[1], k), _mm_loadu_pd(f0 + 2 * k)));
    a1 = _mm_add_pd(a1, _mm_mul_pd(TwoWindows(x[2], x[3], k), _mm_loadu_pd(f1 + 2 * k)));
    a2 = _mm_add_pd(a2, _mm_mul_pd(TwoWindows(x[4], x[5], k), _mm_loadu_pd(f2 + 2 * k)));
    a3 = _mm_add_pd(a3, _mm_mul_pd(TwoWindows(x[6], x[7], k), _mm_loadu_pd(f3 + 2 * k)));
  }
  _mm_storeu_pd(r, a0);
  _mm_storeu_pd(r + 2, a1);
  _mm_storeu_pd(r + 4, a2);
  _mm_storeu_pd(r + 6, a3);
}
// One output from its phase's lane of a pair row.
inline double SumInOrderLane(const double* x, const double* row, int32_t n) {
  double s = 0.0;
  for (int32_t k = 0; k < n; ++k) s += x[k] * row[2 * k];
  return s;
}

// The outputs of one to four phases, Q (2 or 4) cycles of each, every lane
// its own chain of additions in index order. xx holds the samples of the Q
// cycles side by side: xx[Q i + q] is sample i of cycle q's stretch, so one
// load gives two cycles' samples and one tap serves them all. rows[j] is
// phase j's pair row (its own taps at the even elements).
// Tap k of a phase in both lanes: from a pair row (its own taps at the even
// elements) or from the state's float taps.
inline __m128d BothLanes(const double* row, int32_t k) { return _mm_load1_pd(row + 2 * k); }
inline __m128d BothLanes(const float* f, int32_t k) {
  const __m128d t = _mm_cvtss_sd(_mm_setzero_pd(), _mm_load_ss(f + k));
  return _mm_unpacklo_pd(t, t);
}

template <int32_t Q, int32_t P, typename Row>
inline void SumInOrderCycles(const double* xx, const int32_t* off, const Row* rows, const int32_t* n, double (*r)[4]) {
  constexpr int32_t V = Q / 2;
  __m128d a[P][V];
#pragma GCC unroll 4
  for (int32_t j = 0; j < P; ++j)
#pragma GCC unroll 2
    for (int32_t v = 0; v < V; ++v) a[j][v] = _mm_setzero_pd();
  int32_t common = n[0];
#pragma GCC unroll 4
  for (int32_t j = 1; j < P; ++j) common = std::min(common, n[j]);
  const double* x[P];
#pragma GCC unroll 4
  for (int32_t j = 0; j < P; ++j) x[j] = xx + int64_t(Q) * off[j];
  for (int32_t k = 0; k < common; ++k) {
#pragma GCC unroll 4
    for (int32_t j = 0; j < P; ++j) {
      const __m128d t = BothLanes(rows[j], k);
#pragma GCC unroll 2
      for (int32_t v = 0; v < V; ++v) a[j][v] = _mm_add_pd(a[j][v], _mm_mul_pd(_mm_load_pd(x[j] + Q * k + 2 * v), t));
    }
  }
#pragma GCC unroll 4
  for (int32_t j = 0; j < P; ++j) {
    for (int32_t k = common; k < n[j]; ++k) {
      const __m128d t = BothLanes(rows[j], k);
#pragma GCC unroll 2
      for (int32_t v = 0; v < V; ++v) a[j][v] = _mm_add_pd(a[j][v], _mm_mul_pd(_mm_load_pd(x[j] + Q * k + 2 * v), t));
    }
#pragma GCC unroll 2
    for (int32_t v = 0; v < V; ++v) {
      r[j][2 * v] = Low(a[j][v]);
      r[j][2 * v + 1] = High(a[j][v]);
    }
  }
}
#endif

// Four sums in index order side by side from widened data: each is its own
// chain of additions, as the single in-order sum forms it.
template <typename Tap>
inline void SumInOrderFour(const double* const* x, const Tap* const* f, const int32_t* n, double* r) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  const int32_t common = std::min(std::min(n[0], n[1]), std::min(n[2], n[3]));
  const double *x0 = x[0], *x1 = x[1], *x2 = x[2], *x3 = x[3];
  const Tap *f0 = f[0], *f1 = f[1], *f2 = f[2], *f3 = f[3];
  int32_t k = 0;
  for (; k < common; ++k) {
    s0 += x0[k] * Wide(f0[k]);
    s1 += x1[k] * Wide(f1[k]);
    s2 += x2[k] * Wide(f2[k]);
    s3 += x3[k] * Wide(f3[k]);
  }
  for (int32_t q = k; q < n[0]; ++q) s0 += x0[q] * Wide(f0[q]);
  for (int32_t q = k; q < n[1]; ++q) s1 += x1[q] * Wide(f1[q]);
  for (int32_t q = k; q < n[2]; ++q) s2 += x2[q] * Wide(f2[q]);
  for (int32_t q = k; q < n[3]; ++q) s3 += x3[q] * Wide(f3[q]);
  r[0] = s0;
  r[1] = s1;
  r[2] = s2;
  r[3] = s3;
}
template <typename Tap>
inline double SumInOrder(const double* x, const Tap* f, int32_t n) {
  double s = 0.0;
  for (int32_t k = 0; k < n; ++k) s += x[k] * Wide(f[k]);
  return s;
}

#if ZT_AUDIO_TIER >= 3
// The tier 3 to 5 grouping into V and W (SumF64Tier3to5) from widened data.
inline __m128d TwoTaps(const double* f) { return _mm_loadu_pd(f); }
inline __m128d TwoTaps(const float* f) {
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f))));
}
inline __m128d OneTap(const double* f) { return _mm_load_sd(f); }
inline __m128d OneTap(const float* f) { return _mm_cvtss_sd(_mm_setzero_pd(), _mm_load_ss(f)); }
template <typename Tap>
inline void WideSix(const double* x, const Tap* f, int32_t k, __m128d& v, __m128d& w) {
  v = _mm_add_pd(v, _mm_mul_pd(_mm_loadu_pd(x + k), TwoTaps(f + k)));
  w = _mm_add_pd(w, _mm_mul_pd(_mm_loadu_pd(x + k + 2), TwoTaps(f + k + 2)));
  v = _mm_add_pd(v, _mm_mul_pd(_mm_loadu_pd(x + k + 4), TwoTaps(f + k + 4)));
}
template <typename Tap>
inline double WideFinish(const double* x, const Tap* f, int32_t n, int32_t k, __m128d v, __m128d w) {
  for (; n - k >= 6; k += 6) WideSix(x, f, k, v, w);
  double wLow = Low(w);
  for (; k < n; ++k) wLow += x[k] * Wide(f[k]);
  return (Low(v) + wLow) + (High(v) + High(w));
}
template <typename Tap>
inline double WideTier3to5(const double* x, const Tap* f, int32_t n) {
  return WideFinish(x, f, n, 0, _mm_setzero_pd(), _mm_setzero_pd());
}
template <typename Tap>
inline void WideTier3to5Four(const double* const* x, const Tap* const* f, const int32_t* n, double* r) {
  __m128d v0 = _mm_setzero_pd(), w0 = v0, v1 = v0, w1 = v0, v2 = v0, w2 = v0, v3 = v0, w3 = v0;
  const int32_t common = std::min(std::min(n[0], n[1]), std::min(n[2], n[3]));
  const double *x0 = x[0], *x1 = x[1], *x2 = x[2], *x3 = x[3];
  const Tap *f0 = f[0], *f1 = f[1], *f2 = f[2], *f3 = f[3];
  int32_t k = 0;
  for (; common - k >= 6; k += 6) {
    WideSix(x0, f0, k, v0, w0);
    WideSix(x1, f1, k, v1, w1);
    WideSix(x2, f2, k, v2, w2);
    WideSix(x3, f3, k, v3, w3);
  }
  if (std::max(std::max(n[0], n[1]), std::max(n[2], n[3])) - k < 6) {
    // Only the products past the last block remain, all of them W.low's:
    // the four chains go side by side instead of one after the other.
    for (; k < common; ++k) {
      w0 = _mm_add_sd(w0, _mm_mul_sd(_mm_load_sd(x0 + k), OneTap(f0 + k)));
      w1 = _mm_add_sd(w1, _mm_mul_sd(_mm_load_sd(x1 + k), OneTap(f1 + k)));
      w2 = _mm_add_sd(w2, _mm_mul_sd(_mm_load_sd(x2 + k), OneTap(f2 + k)));
      w3 = _mm_add_sd(w3, _mm_mul_sd(_mm_load_sd(x3 + k), OneTap(f3 + k)));
    }
    for (int32_t q = k; q < n[0]; ++q) w0 = _mm_add_sd(w0, _mm_mul_sd(_mm_load_sd(x0 + q), OneTap(f0 + q)));
    for (int32_t q = k; q < n[1]; ++q) w1 = _mm_add_sd(w1, _mm_mul_sd(_mm_load_sd(x1 + q), OneTap(f1 + q)));
    for (int32_t q = k; q < n[2]; ++q) w2 = _mm_add_sd(w2, _mm_mul_sd(_mm_load_sd(x2 + q), OneTap(f2 + q)));
    for (int32_t q = k; q < n[3]; ++q) w3 = _mm_add_sd(w3, _mm_mul_sd(_mm_load_sd(x3 + q), OneTap(f3 + q)));
    r[0] = (Low(v0) + Low(w0)) + (High(v0) + High(w0));
    r[1] = (Low(v1) + Low(w1)) + (High(v1) + High(w1));
    r[2] = (Low(v2) + Low(w2)) + (High(v2) + High(w2));
    r[3] = (Low(v3) + Low(w3)) + (High(v3) + High(w3));
    return;
  }
  r[0] = WideFinish(x0, f0, n[0], k, v0, w0);
  r[1] = WideFinish(x1, f1, n[1], k, v1, w1);
  r[2] = WideFinish(x2, f2, n[2], k, v2, w2);
  r[3] = WideFinish(x3, f3, n[3], k, v3, w3);
}
#endif

#if ZT_AUDIO_TIER >= 3
// Q outputs of one phase (Q from 1 to 4) whose windows stand `stride`
// samples apart, each grouped into V and W as SumF64Tier3to5 groups it: the
// taps are read once for all of them.
template <int32_t Q, typename Tap>
inline void WideTier3to5Rows(const double* x, int64_t stride, const Tap* f, int32_t n, double* r) {
  __m128d v[Q], w[Q];
#pragma GCC unroll 4
  for (int32_t q = 0; q < Q; ++q) v[q] = w[q] = _mm_setzero_pd();
  int32_t k = 0;
  for (; n - k >= 6; k += 6) {
    const __m128d t0 = TwoTaps(f + k), t1 = TwoTaps(f + k + 2), t2 = TwoTaps(f + k + 4);
#pragma GCC unroll 4
    for (int32_t q = 0; q < Q; ++q) {
      const double* xq = x + q * stride + k;
      v[q] = _mm_add_pd(v[q], _mm_mul_pd(_mm_loadu_pd(xq), t0));
      w[q] = _mm_add_pd(w[q], _mm_mul_pd(_mm_loadu_pd(xq + 2), t1));
      v[q] = _mm_add_pd(v[q], _mm_mul_pd(_mm_loadu_pd(xq + 4), t2));
    }
  }
  for (; k < n; ++k) {
    const __m128d t = OneTap(f + k);
#pragma GCC unroll 4
    for (int32_t q = 0; q < Q; ++q) w[q] = _mm_add_sd(w[q], _mm_mul_sd(_mm_load_sd(x + q * stride + k), t));
  }
#pragma GCC unroll 4
  for (int32_t q = 0; q < Q; ++q) r[q] = (Low(v[q]) + Low(w[q])) + (High(v[q]) + High(w[q]));
}
#endif

#if ZT_AUDIO_TIER >= 1
// Whether every phase's Q14 taps keep each partial sum of a window's
// products inside 32 bits: |sum| <= 32768 x (the phase's sum of |tap|) <
// 2^31. Then pmaddwd's pair sums never wrap and 32-bit lanes add exactly,
// and the 64-bit sum of DotProductS16 is the same number.
inline bool Q14SumsFit32(const ResamplerState* s) {
  const int32_t t = s->halfTaps;
  for (int32_t p = 0; p < s->outRate; ++p) {
    const int16_t* f = static_cast<const int16_t*>(s->phaseFilters[p]);
    const int32_t n = 2 * t + (p == 0 ? 1 : 0);
    int64_t a = 0;
    for (int32_t k = 0; k < n; ++k) a += std::abs(int32_t(LoadAt<int16_t>(f, k)));
    if (a > 65535) return false;
  }
  return true;
}

inline __m128i MaddBlock(const int16_t* a, const int16_t* b, int32_t k, __m128i acc) {
  return _mm_add_epi32(acc, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k))));
}
inline int64_t Q14Finish(const int16_t* a, const int16_t* b, int32_t n, int32_t k, __m128i acc) {
  if (n - k >= 4)
    acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + k)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + k)))),
    k += 4;
  __m128i h = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
  h = _mm_add_epi32(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(2, 3, 0, 1)));
  int32_t sum = _mm_cvtsi128_si32(h);
  for (; k < n; ++k) sum += int32_t(LoadAt<int16_t>(a, k)) * LoadAt<int16_t>(b, k);
  return sum;
}
// Four windows' sums side by side in 32-bit lanes (Q14SumsFit32 holds).
inline void Q14Narrow4(const int16_t* const* w, const int16_t* const* f, const int32_t* n, int64_t* r) {
  __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
  const int32_t common = std::min(std::min(n[0], n[1]), std::min(n[2], n[3]));
  int32_t k = 0;
  for (; common - k >= 8; k += 8) {
    a0 = MaddBlock(w[0], f[0], k, a0);
    a1 = MaddBlock(w[1], f[1], k, a1);
    a2 = MaddBlock(w[2], f[2], k, a2);
    a3 = MaddBlock(w[3], f[3], k, a3);
  }
  __m128i acc[4] = {a0, a1, a2, a3};
  for (int32_t j = 0; j < 4; ++j) {
    int32_t q = k;
    for (; n[j] - q >= 8; q += 8) acc[j] = MaddBlock(w[j], f[j], q, acc[j]);
    r[j] = Q14Finish(w[j], f[j], n[j], q, acc[j]);
  }
}
#endif

// y > 32767 gives 32767, y < -32768 gives -32768, else half away from zero.
inline int16_t ToS16(double y) {
  if (y > 32767.0) return 32767;
  if (y < -32768.0) return -32768;
  return int16_t(TruncateDoubleToInt32(y >= 0 ? y + 0.5 : y - 0.5));
}

}  // namespace
}  // namespace TIER_NS

PrimitiveStatus ZT_T(ResampleS16)(const ResamplerState* state, const int16_t* src, int32_t length, int16_t* dst,
                                  float gain, double* time, int32_t* outCount) {
  const bool kind2 = state && (state->flags & kResamplerKind2);
  auto one = [dst, kind2](int32_t k, const int16_t* w, const void* taps, int32_t n, double g) {
    double y;
    if (kind2) {
      double d;
      TIER_NS::DotS16F32(w, static_cast<const float*>(taps), n, &d);
      y = d * g;
    } else {
      int64_t sum;
      TIER_NS::DotS16Q14(w, static_cast<const int16_t*>(taps), n, &sum);
      y = double(sum) * g;
    }
    StoreAt<int16_t>(dst, k, TIER_NS::ToS16(y));
  };
#if ZT_AUDIO_TIER >= 1
  // The check reads every phase once: it pays only on runs that use each
  // phase many times.
  const bool narrow = state && !kind2 && length >= 1 &&
                      MaxResampleOutputs(state, length) >= 8 * int64_t(state->outRate) && TIER_NS::Q14SumsFit32(state);
#endif
  auto four = [&](int32_t k, const int16_t* const* w, const void* const* taps, const int32_t* n, double g) {
#if ZT_AUDIO_TIER >= 1
    if (kind2) {
      double d[4];
      const float* f[4];
      for (int32_t j = 0; j < 4; ++j) f[j] = static_cast<const float*>(taps[j]);
      TIER_NS::SumS16F32Four(w, f, n, d);
      for (int32_t j = 0; j < 4; ++j) StoreAt<int16_t>(dst, k + j, TIER_NS::ToS16(d[j] * g));
      return;
    }
    if (narrow) {
      int64_t sums[4];
      const int16_t* f[4];
      for (int32_t j = 0; j < 4; ++j) f[j] = static_cast<const int16_t*>(taps[j]);
      TIER_NS::Q14Narrow4(w, f, n, sums);
      for (int32_t j = 0; j < 4; ++j) StoreAt<int16_t>(dst, k + j, TIER_NS::ToS16(double(sums[j]) * g));
      return;
    }
#endif
    for (int32_t j = 0; j < 4; ++j) one(k + j, w[j], taps[j], n[j], g);
  };
  if (kind2 && dst) {
#if ZT_AUDIO_TIER == 0
    auto group = [dst](int32_t k, const double* const* x, const double* const* f, const int32_t* n, double g) {
      double d[4];
      TIER_NS::SumInOrderFour(x, f, n, d);
      for (int32_t j = 0; j < 4; ++j) StoreAt<int16_t>(dst, k + j, TIER_NS::ToS16(double(float(d[j])) * g));
    };
    auto single = [dst](int32_t k, const double* x, const double* f, int32_t n, double g) {
      StoreAt<int16_t>(dst, k, TIER_NS::ToS16(double(float(TIER_NS::SumInOrder(x, f, n))) * g));
    };
    return TIER_NS::RunWide<4>(state, src, length, gain, time, outCount, group, single, one);
#else
    const int32_t span = 2 * state->halfTaps + 1;
    auto group = [dst, span](int32_t k, const double* const* x, const double* const* f, const int32_t*, double g) {
      double d[8];
      TIER_NS::SumInOrderPairs(x, f, span, d);
      for (int32_t j = 0; j < 8; ++j) StoreAt<int16_t>(dst, k + j, TIER_NS::ToS16(double(float(d[j])) * g));
    };
    auto single = [dst](int32_t k, const double* x, const double* f, int32_t n, double g) {
      StoreAt<int16_t>(dst, k, TIER_NS::ToS16(double(float(TIER_NS::SumInOrderLane(x, f, n))) * g));
    };
    auto rows = [dst](int32_t most, const TIER_NS::Cycle& cyc, const int16_t* p, auto& taps, double g, int32_t first) {
      constexpr int64_t kRoom = 2048;  // doubles of the side-by-side samples
      // Three cycles go in the four-lane layout with an idle lane of zeros.
      const int32_t q =
          most >= 3 && 4 * cyc.read <= kRoom ? std::min(most, 4) : (most >= 2 && 2 * cyc.read <= kRoom ? 2 : 0);
      if (q == 0) return 0;
      const int32_t lanes = q >= 3 ? 4 : 2;
      alignas(16) double xx[kRoom];
      for (int32_t c = 0; c < lanes; ++c) {
        const int16_t* from = p + c * cyc.m;
        if (c < q) {
          for (int64_t i = 0; i < cyc.read; ++i) xx[lanes * i + c] = double(LoadAt<int16_t>(from, i));
        } else {
          for (int64_t i = 0; i < cyc.read; ++i) xx[lanes * i + c] = 0.0;
        }
      }
      auto put = [&](int64_t j, const double* d) {
        for (int32_t c = 0; c < q; ++c)
          StoreAt<int16_t>(dst, first + int32_t(j + c * cyc.l), TIER_NS::ToS16(double(float(d[c])) * g));
      };
      int64_t j = 0;
      for (; j + 4 <= cyc.l; j += 4) {
        const auto r0 = taps.Row(cyc.phase[j]);
        decltype(r0) r[4] = {r0, taps.Row(cyc.phase[j + 1]), taps.Row(cyc.phase[j + 2]), taps.Row(cyc.phase[j + 3])};
        double d[4][4];
        if (lanes == 4)
          TIER_NS::SumInOrderCycles<4, 4>(xx, cyc.off + j, r, cyc.n + j, d);
        else
          TIER_NS::SumInOrderCycles<2, 4>(xx, cyc.off + j, r, cyc.n + j, d);
        for (int32_t u = 0; u < 4; ++u) put(j + u, d[u]);
      }
      for (; j < cyc.l; ++j) {
        decltype(taps.Row(0)) r[1] = {taps.Row(cyc.phase[j])};
        double d[1][4];
        if (lanes == 4)
          TIER_NS::SumInOrderCycles<4, 1>(xx, cyc.off + j, r, cyc.n + j, d);
        else
          TIER_NS::SumInOrderCycles<2, 1>(xx, cyc.off + j, r, cyc.n + j, d);
        put(j, d[0]);
      }
      return q;
    };
    // A pair table pays when the run uses each phase many times; shorter
    // runs (the audio engine's pieces) read the float taps as they are.
    if (MaxResampleOutputs(state, length) < 8 * int64_t(state->outRate)) {
      auto groupFloat = [dst](int32_t k, const double* const* x, const float* const* f, const int32_t* n, double g) {
        double d[4];
        TIER_NS::SumInOrderFour(x, f, n, d);
        for (int32_t j = 0; j < 4; ++j) StoreAt<int16_t>(dst, k + j, TIER_NS::ToS16(double(float(d[j])) * g));
      };
      auto singleFloat = [dst](int32_t k, const double* x, const float* f, int32_t n, double g) {
        StoreAt<int16_t>(dst, k, TIER_NS::ToS16(double(float(TIER_NS::SumInOrder(x, f, n))) * g));
      };
      return TIER_NS::RunWide<4, TIER_NS::FloatTaps>(state, src, length, gain, time, outCount, groupFloat, singleFloat,
                                                     one, rows);
    }
    return TIER_NS::RunWide<8, TIER_NS::PairTaps>(state, src, length, gain, time, outCount, group, single, one, rows);
#endif
  }
  return TIER_NS::Run(state, src, length, dst, gain, time, outCount, one, four);
}

PrimitiveStatus ZT_T(ResampleF32)(const ResamplerState* state, const float* src, int32_t length, float* dst, float gain,
                                  double* time, int32_t* outCount) {
  const bool kind2 = state && (state->flags & kResamplerKind2);
  auto one = [dst, kind2](int32_t k, const float* w, const void* taps, int32_t n, double g) {
    const float* f = static_cast<const float*>(taps);
    float out;
    if (kind2) {
      double d;
      ZT_TN(DotProductF32ToF64)(w, f, n, &d);
      out = float(d * g);
    } else {
      float d;
      ZT_TN(DotProductF32Kernel)(w, f, n, &d);
      out = float(double(d) * g);
    }
    StoreAt<float>(dst, k, out);
  };
  auto four = [dst, kind2, one](int32_t k, const float* const* w, const void* const* taps, const int32_t* n, double g) {
#if ZT_AUDIO_TIER >= 3
    if (kind2) {
      double d[4];
      const float* f[4];
      for (int32_t j = 0; j < 4; ++j) f[j] = static_cast<const float*>(taps[j]);
      TIER_NS::SumF64Tier3to5Four(w, f, n, d);
      for (int32_t j = 0; j < 4; ++j) StoreAt<float>(dst, k + j, float(d[j] * g));
      return;
    }
#else
    (void)dst;
    (void)kind2;
#endif
    for (int32_t j = 0; j < 4; ++j) one(k + j, w[j], taps[j], n[j], g);
  };
#if ZT_AUDIO_TIER == 0 || ZT_AUDIO_TIER >= 3
  if (kind2 && dst) {
#if ZT_AUDIO_TIER == 0
    auto group = [dst](int32_t k, const double* const* x, auto f, const int32_t* n, double g) {
      double d[4];
      TIER_NS::SumInOrderFour(x, f, n, d);
      for (int32_t j = 0; j < 4; ++j) StoreAt<float>(dst, k + j, float(d[j] * g));
    };
    auto single = [dst](int32_t k, const double* x, auto f, int32_t n, double g) {
      StoreAt<float>(dst, k, float(TIER_NS::SumInOrder(x, f, n) * g));
    };
#else
    auto group = [dst](int32_t k, const double* const* x, auto f, const int32_t* n, double g) {
      double d[4];
      TIER_NS::WideTier3to5Four(x, f, n, d);
      for (int32_t j = 0; j < 4; ++j) StoreAt<float>(dst, k + j, float(d[j] * g));
    };
    auto single = [dst](int32_t k, const double* x, auto f, int32_t n, double g) {
      StoreAt<float>(dst, k, float(TIER_NS::WideTier3to5(x, f, n) * g));
    };
#endif
#if ZT_AUDIO_TIER >= 3
    // The outputs of one phase share one reading of its taps, widened as
    // they load: no tap table to build.
    auto rows = [dst](int32_t most, const TIER_NS::Cycle& cyc, const float* p, TIER_NS::FloatTaps& taps, double g,
                      int32_t first) {
      int32_t q = most;  // each cycle needs M more samples of room
      while (q > 0 && (q - 1) * cyc.m + cyc.read > TIER_NS::kWideRoom) --q;
      if (q == 0) return 0;
      alignas(16) double xs[TIER_NS::kWideRoom];
      TIER_NS::Widen(p, (q - 1) * cyc.m + cyc.read, xs);
      for (int64_t j = 0; j < cyc.l; ++j) {
        const double* x = xs + cyc.off[j];
        const float* f = taps.Row(cyc.phase[j]);
        double d[4];
        switch (q) {
          case 4:
            TIER_NS::WideTier3to5Rows<4>(x, cyc.m, f, cyc.n[j], d);
            break;
          case 3:
            TIER_NS::WideTier3to5Rows<3>(x, cyc.m, f, cyc.n[j], d);
            break;
          case 2:
            TIER_NS::WideTier3to5Rows<2>(x, cyc.m, f, cyc.n[j], d);
            break;
          default:
            TIER_NS::WideTier3to5Rows<1>(x, cyc.m, f, cyc.n[j], d);
            break;
        }
        for (int32_t k = 0; k < q; ++k) StoreAt<float>(dst, first + int32_t(j + k * cyc.l), float(d[k] * g));
      }
      return q;
    };
    if (state && state->outRate <= TIER_NS::kRowsPhasesMax)
      return TIER_NS::RunWide<4, TIER_NS::FloatTaps>(state, src, length, gain, time, outCount, group, single, one,
                                                     rows);
#endif
    // A widened tap table pays when the run uses each phase many times;
    // short runs (the audio engine's pieces) read the taps as they are.
    if (state && MaxResampleOutputs(state, length) >= 8 * int64_t(state->outRate))
      return TIER_NS::RunWide<4, TIER_NS::WideTaps>(state, src, length, gain, time, outCount, group, single, one);
    return TIER_NS::RunWide<4, TIER_NS::FloatTaps>(state, src, length, gain, time, outCount, group, single, one);
  }
#endif
  return TIER_NS::Run(state, src, length, dst, gain, time, outCount, one, four);
}

#undef TIER_NS
#undef ZT_TN
