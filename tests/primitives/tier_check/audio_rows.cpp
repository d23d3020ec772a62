// Tier-check rows of the signal primitive group. Runs are width x height x 3
// samples long (zero and negative counts check the statuses); planar entries
// take height channels of width x 3 frames. Where the vector tiers have
// named differences from tier 0 on some inputs (NaN results, the
// 24-bit interleaving's tiny negatives) the inputs avoid them here; the audio
// tests check those differences exactly. The 16-bit pair's single-precision
// arithmetic is modelled.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "primitives/audio/signal_group.h"
#include "primitives/tier_check/row_builders.h"

namespace tier_check {
namespace {

int32_t RunLength(const TierCase& c) { return c.width * c.height * 3; }
// A test-name-safe number: "m8" for -8.
std::string Tag(int32_t v) { return v < 0 ? "m" + std::to_string(-int64_t(v)) : std::to_string(v); }
// Room for at least one element, so zero and negative counts still get a real buffer. The count is
// widened before the multiplication, which keeps large runs from overflowing 32 bits.
int64_t Bytes(int32_t n, int32_t elem) { return std::max<int64_t>(n, 1) * elem; }

// Finite floats, a mix of in-range samples, exact halves and large values.
uint8_t* FiniteFloats(CaseBuffers& b, int32_t n, float range) {
  // The buffer comes from Output because this function writes the samples itself; callers then use
  // it as a source or as an operand that is read and written.
  GuardedBuffer& g = b.Output(Bytes(n, 4), 1);
  std::uniform_real_distribution<float> d(-range, range);
  // Runs at least once, to match the one-element minimum of Bytes.
  for (int32_t i = 0; i < std::max(n, 1); ++i) {
    float v = d(b.Rng());
    // Rounding twice the value and halving it leaves a multiple of one half: 2.3 becomes 4.6, then
    // 5, then 2.5. This happens at i = 3, 10, 17 and so on.
    if (i % 7 == 3) v = std::round(v * 2) / 2;  // ties
    // Copied as bytes, so the origin need not be aligned for float.
    std::memcpy(g.Origin() + 4 * i, &v, 4);
  }
  return g.Origin();
}

// Builds a row for an entry that works on one run of samples. The call object receives the tier's
// slot, fresh buffers and the run length, makes the buffers it needs and returns the entry's
// status, which Finish turns into the outcome. The table is captured by reference and must outlive
// the row; the call object is copied.
template <typename Signature, typename Call>
TierCheckRow AudioRow(std::string name, const PrimitiveDispatchTable<Signature>& table, Call call) {
  TierCheckRow row{std::move(name), RealSlots(table), [&table, call](int32_t tier, const TierCase& c) {
                     CaseBuffers b(c);
                     PrimitiveStatus st = call(table.slots[tier], b, RunLength(c));
                     return b.Finish(st);
                   }};
  // The calls passed to this builder hand over a length and no row step, so cases with negative
  // steps would add nothing.
  row.cases = PositiveStepCases();
  return row;
}

// One row of n elements of elem bytes. The type T sets only the pointer's type, so elem must be
// given to match, for instance 3 for packed 24-bit samples behind a uint8_t pointer.
template <typename T>
T* In(CaseBuffers& b, int32_t n, int32_t elem) {
  return reinterpret_cast<T*>(b.Input(Bytes(n, elem), 1).Origin());
}
// The writable counterpart of In, with the same one-element minimum.
template <typename T>
T* Out(CaseBuffers& b, int32_t n, int32_t elem) {
  return reinterpret_cast<T*>(b.Output(Bytes(n, elem), 1).Origin());
}

// Runs one planar call: height channels of width x 3 frames.
template <typename Plane, typename Fn, typename Call>
Outcome RunPlanar(Fn* fn, const Call& call, const TierCase& c) {
  // The call object has two parts: plane() makes one channel's buffer, and operator() makes the
  // interleaved buffer and calls the entry. The planes come first because the entry needs their
  // finished pointer list.
  CaseBuffers b(c);
  // Passed on unclamped, so that zero and negative counts reach the entry's own checks; only the
  // buffer sizes are raised to at least one.
  const int32_t channels = c.height, frames = c.width * 3;
  std::vector<Plane> planes;
  // At least one plane is made, so planes.data() points at a usable pointer even when there are no
  // channels.
  for (int32_t k = 0; k < std::max(channels, 1); ++k) planes.push_back(reinterpret_cast<Plane>(call.plane(b, frames)));
  PrimitiveStatus st = call(fn, b, planes.data(), channels, frames);
  return b.Finish(st);
}

// With a model, tiers 1 to 5 must give the model's outcome instead of tier 0's.
template <typename Signature, typename Plane, typename Call>
TierCheckRow PlanarRow(std::string name, const PrimitiveDispatchTable<Signature>& table, Call call,
                       Signature* model = nullptr) {
  TierCheckRow row{std::move(name), RealSlots(table), [&table, call](int32_t tier, const TierCase& c) {
                     return RunPlanar<Plane>(table.slots[tier], call, c);
                   }};
  // The model goes through the same RunPlanar as the tiers, so buffers and inputs are set up in
  // the same way and only the function called differs. The tier argument is ignored.
  if (model) row.model = [model, call](int32_t, const TierCase& c) { return RunPlanar<Plane>(model, call, c); };
  row.cases = PositiveStepCases();
  return row;
}

// Tiers 1 to 5 of the 16-bit pair work in single precision, a stated
// difference from tier 0: their arithmetic, one sample at a time, with tier
// 0's checks and statuses.
float DecodeS16Single(int16_t v) {
  // Multiplication and addition are two separate single-precision steps, each with its own
  // rounding. Doing them in double, or rounding once at the end, could change the last bit. The
  // constants are given as bit patterns, so no decimal conversion has a say in them.
  const float product = static_cast<float>(v) * std::bit_cast<float>(0x38000080u);
  return product + std::bit_cast<float>(0x37800080u);
}

// Clamps to [-1, 1], scales and shifts down by one half: 1 gives 32767.5 - 0.5 = 32767, and -1
// gives -32767.5 - 0.5 = -32768. The clamp thus keeps the final cast inside the 16-bit range.
int16_t EncodeS16Single(float x) {
  // The order of the comparison matters: a NaN fails x < 1 and takes the constant, so it ends as
  // 32767.
  float c = x < 1.0f ? x : 1.0f;  // not a number: 1.0
  c = c > -1.0f ? c : -1.0f;
  const float p = c * 32767.5f;
  // In single precision a tiny negative vanishes here. For x = -1e-15, p is about -3.3e-11 and q
  // is exactly -0.5, which lrintf rounds to the even 0 in the default rounding mode. Exact
  // arithmetic would stay just below -0.5 and give -1.
  const float q = p - 0.5f;
  return static_cast<int16_t>(std::lrintf(q));
}

// Tier 0 runs first, for its argument checks and status. On success every sample is then written
// again with the single-precision result.
PrimitiveStatus DeinterleaveS16ToF32Single(const int16_t* src, float* const* planes, int32_t channels, int32_t frames) {
  const PrimitiveStatus st = DeinterleaveS16ToF32Table.slots[0](src, planes, channels, frames);
  // The status is part of the loop condition, so after a refusal the planes stay exactly as tier 0
  // left them.
  for (int32_t ch = 0; st == StatusOk && ch < channels; ++ch) {
    for (int32_t f = 0; f < frames; ++f) {
      int16_t v;
      // Channel ch of frame f sits at f * channels + ch: with 2 channels, frame 3 of channel 1 is
      // sample 7. The cast makes the product a ptrdiff_t, and memcpy reads it without asking for
      // alignment.
      std::memcpy(&v, src + static_cast<ptrdiff_t>(f) * channels + ch, 2);
      const float x = DecodeS16Single(v);
      std::memcpy(planes[ch] + f, &x, 4);
    }
  }
  return st;
}

// The same scheme in the other direction: status and checks from tier 0, then each interleaved
// sample replaced by the EncodeS16Single value when the status is StatusOk.
PrimitiveStatus InterleaveF32ToS16Single(const float* const* planes, int32_t channels, int32_t frames, int16_t* dst) {
  const PrimitiveStatus st = InterleaveF32ToS16Table.slots[0](planes, channels, frames, dst);
  for (int32_t ch = 0; st == StatusOk && ch < channels; ++ch) {
    for (int32_t f = 0; f < frames; ++f) {
      float x;
      std::memcpy(&x, planes[ch] + f, 4);
      const int16_t v = EncodeS16Single(x);
      std::memcpy(dst + static_cast<ptrdiff_t>(f) * channels + ch, &v, 2);
    }
  }
  return st;
}

std::vector<TierCheckRow> AudioRows() {
  std::vector<TierCheckRow> rows;
  rows.push_back(AudioRow("CopyBytes", CopyBytesTable, [](auto fn, CaseBuffers& b, int32_t n) {
    return fn(In<uint8_t>(b, n, 1), Out<uint8_t>(b, n, 1), n);
  }));
  // The pointers are to bytes but n counts samples, so the buffers are n * 4 bytes long.
  rows.push_back(AudioRow("CopySamples32", CopySamples32Table, [](auto fn, CaseBuffers& b, int32_t n) {
    return fn(In<uint8_t>(b, n, 4), Out<uint8_t>(b, n, 4), n);
  }));
  rows.push_back(AudioRow("CopySamples16", CopySamples16Table, [](auto fn, CaseBuffers& b, int32_t n) {
    return fn(In<uint8_t>(b, n, 2), Out<uint8_t>(b, n, 2), n);
  }));
  rows.push_back(AudioRow("FillSamples32", FillSamples32Table, [](auto fn, CaseBuffers& b, int32_t n) {
    return fn(0x80EB1080u, Out<uint32_t>(b, n, 4), n);
  }));
  for (int32_t factor : {1, 2, 3, 17}) {
    rows.push_back(AudioRow("DecimateSamples32_f" + Tag(factor), DecimateSamples32Table,
                            [factor](auto fn, CaseBuffers& b, int32_t n) {
                              // The count and the phase carried in and out, compared as output.
                              int32_t counts[2] = {-1, factor > 1 ? factor - 1 : 0};
                              // The phase starts at factor - 1, so 16 for a factor of 17 and 0 for
                              // a factor of 1. The count starts at -1, a value no real count has,
                              // so an entry that leaves it alone shows up.
                              const uint32_t* src = In<uint32_t>(b, n, 4);
                              uint32_t* dst = Out<uint32_t>(b, n, 4);
                              PrimitiveStatus st = fn(src, n, dst, &counts[0], factor, &counts[1]);
                              // Copied only after the call, when both values are final. Without
                              // this buffer a tier with the right samples but a wrong count or
                              // phase would pass.
                              std::memcpy(Out<uint8_t>(b, 2, 4), counts, sizeof counts);
                              return st;
                            }));
  }
  // Tag keeps minus signs out of the names: -112 gives the suffix _sm112.
  for (int32_t s : {0, 15, -112, 126, 200, -3}) {
    rows.push_back(AudioRow(
        "ConvertS16ToF32Scaled_s" + Tag(s), ConvertS16ToF32ScaledTable,
        [s](auto fn, CaseBuffers& b, int32_t n) { return fn(In<int16_t>(b, n, 2), Out<float>(b, n, 4), n, s); }));
    rows.push_back(AudioRow(
        "ConvertS32ToF32Scaled_s" + Tag(s), ConvertS32ToF32ScaledTable,
        [s](auto fn, CaseBuffers& b, int32_t n) { return fn(In<int32_t>(b, n, 4), Out<float>(b, n, 4), n, s); }));
  }
  // The list goes past 31 in both directions. A plain C++ shift of a 32-bit value by such an
  // amount is undefined, so each tier has to treat these as cases of their own.
  for (int32_t s : {0, 1, 8, 16, 31, 40, -1, -8, -15, -16, -23, -24, -40}) {
    rows.push_back(AudioRow(
        "ConvertS32ToS16Scaled_s" + Tag(s), ConvertS32ToS16ScaledTable,
        [s](auto fn, CaseBuffers& b, int32_t n) { return fn(In<int32_t>(b, n, 4), Out<int16_t>(b, n, 2), n, s); }));
    // The destination is packed, three bytes to a sample, hence the byte pointer and the element
    // size of 3.
    rows.push_back(AudioRow(
        "ConvertS32ToS24Scaled_s" + Tag(s), ConvertS32ToS24ScaledTable,
        [s](auto fn, CaseBuffers& b, int32_t n) { return fn(In<int32_t>(b, n, 4), Out<uint8_t>(b, n, 3), n, s); }));
  }
  rows.push_back(AudioRow("ConvertS24ToS32", ConvertS24ToS32Table, [](auto fn, CaseBuffers& b, int32_t n) {
    return fn(In<uint8_t>(b, n, 3), Out<int32_t>(b, n, 4), n);
  }));
  rows.push_back(AudioRow("ConvertS16ToS32", ConvertS16ToS32Table, [](auto fn, CaseBuffers& b, int32_t n) {
    return fn(In<int16_t>(b, n, 2), Out<int32_t>(b, n, 4), n);
  }));
  for (int32_t mode : {0, 1, 2}) {
    // Every mode is crossed with every scale, and both go into the name to tell the rows apart.
    for (int32_t s : {0, 8, 16, 17, 18, -6, -7}) {
      rows.push_back(AudioRow("ConvertS16ToS8Scaled_m" + Tag(mode) + "_s" + Tag(s), ConvertS16ToS8ScaledTable,
                              [mode, s](auto fn, CaseBuffers& b, int32_t n) {
                                return fn(In<int16_t>(b, n, 2), Out<int8_t>(b, n, 1), n, mode, s);
                              }));
    }
  }
  rows.push_back(AudioRow("AddSamplesS16", AddSamplesS16Table, [](auto fn, CaseBuffers& b, int32_t n) {
    int16_t* acc = Out<int16_t>(b, n, 2);
    int16_t* src = In<int16_t>(b, n, 2);
    // The accumulator is read as well as written, so it needs contents before the call. It gets
    // the source in reverse: a, b, c becomes c, b, a. For n <= 0 nothing is copied.
    for (int32_t i = 0; i < n; ++i) std::memcpy(acc + i, src + (n - 1 - i), 2);
    return fn(src, acc, n);
  }));
  rows.push_back(AudioRow("AddSamplesF32", AddSamplesF32Table, [](auto fn, CaseBuffers& b, int32_t n) {
    return fn(reinterpret_cast<float*>(FiniteFloats(b, n, 3e38f)), reinterpret_cast<float*>(FiniteFloats(b, n, 3e38f)),
              n);
  }));
  // INT32_MIN times itself is 2^62, so the products need 64 bits before they are scaled back.
  for (int32_t v : {0, 1, 3, -1, INT32_MIN}) {
    for (int32_t s : {0, 1, 16, 62, 63, -1, -16, -31, -32}) {
      rows.push_back(AudioRow("MulConstantS32InPlace_v" + Tag(v) + "_s" + Tag(s), MulConstantS32InPlaceTable,
                              [v, s](auto fn, CaseBuffers& b, int32_t n) {
                                // Source and destination are one buffer, so it comes from Output
                                // and is filled here, over the full 32-bit range, before the call.
                                int32_t* p = Out<int32_t>(b, n, 4);
                                std::uniform_int_distribution<int32_t> d(INT32_MIN, INT32_MAX);
                                for (int32_t i = 0; i < n; ++i) {
                                  int32_t x = d(b.Rng());
                                  std::memcpy(p + i, &x, 4);
                                }
                                return fn(v, p, n, s);
                              }));
    }
  }
  // Float to integer: modes 0 and 1 agree with tier 0 on every input, NaN
  // included, for factors -127..149; ties away on finite inputs.
  for (int32_t mode : {0, 1, 2}) {
    for (int32_t s : {0, -7, -15, -31, 8, 149, -127}) {
      const std::string tag = "_r" + Tag(mode) + "_s" + Tag(s);
      // Modes 0 and 1 take the input bytes as floats whatever they hold. Mode 2 takes generated
      // values up to 70000 in size, which also lie outside the 8-bit and 16-bit ranges.
      auto source = [mode](CaseBuffers& b, int32_t n) -> const float* {
        if (mode < 2) return reinterpret_cast<const float*>(b.Input(Bytes(n, 4), 1).Origin());
        return reinterpret_cast<const float*>(FiniteFloats(b, n, 70000.0f));
      };
      // Everything but the table is captured by value, because the row runs after this loop has
      // ended and mode, s and source are gone.
      rows.push_back(AudioRow(
          "ConvertF32ToS8Scaled" + tag, ConvertF32ToS8ScaledTable,
          [=](auto fn, CaseBuffers& b, int32_t n) { return fn(source(b, n), Out<int8_t>(b, n, 1), n, mode, s); }));
      rows.push_back(AudioRow(
          "ConvertF32ToS16Scaled" + tag, ConvertF32ToS16ScaledTable,
          [=](auto fn, CaseBuffers& b, int32_t n) { return fn(source(b, n), Out<int16_t>(b, n, 2), n, mode, s); }));
      rows.push_back(AudioRow(
          "ConvertF32ToS32Scaled" + tag, ConvertF32ToS32ScaledTable,
          [=](auto fn, CaseBuffers& b, int32_t n) { return fn(source(b, n), Out<int32_t>(b, n, 4), n, mode, s); }));
    }
  }
  for (int32_t s : {0, -23, 8, -127, 127, 500}) {
    rows.push_back(
        AudioRow("ConvertF32ToS24_s" + Tag(s), ConvertF32ToS24Table, [s](auto fn, CaseBuffers& b, int32_t n) {
          // The range reaches past 8388607, the largest signed 24-bit value, so unscaled samples
          // beyond the limit occur too.
          return fn(reinterpret_cast<const float*>(FiniteFloats(b, n, 9.0e6f)), Out<uint8_t>(b, n, 3), n, s);
        }));
  }
  struct DeintS24 {
    uint8_t* plane(CaseBuffers& b, int32_t frames) const { return b.Output(Bytes(frames, 4), 1).Origin(); }
    PrimitiveStatus operator()(DeinterleaveS24ToF32Fn* fn, CaseBuffers& b, float* const* planes, int32_t ch,
                               int32_t frames) const {
      // Each factor is raised to 1 before multiplying, so the size stays positive for any signs:
      // -2 channels of 6 frames ask for 6 samples. The entry still gets the raw counts.
      return fn(In<uint8_t>(b, std::max(ch, 1) * std::max(frames, 1), 3), planes, ch, frames);
    }
  };
  rows.push_back(
      PlanarRow<DeinterleaveS24ToF32Fn, float*>("DeinterleaveS24ToF32", DeinterleaveS24ToF32Table, DeintS24{}));
  struct IntS24 {
    // Samples in [-1.5, 1.5], away from the band of tiny negatives where
    // the vector tiers round differently.
    const float* plane(CaseBuffers& b, int32_t frames) const {
      return reinterpret_cast<const float*>(FiniteFloats(b, frames, 1.5f));
    }
    PrimitiveStatus operator()(InterleaveF32ToS24Fn* fn, CaseBuffers& b, const float* const* planes, int32_t ch,
                               int32_t frames) const {
      return fn(planes, ch, frames, Out<uint8_t>(b, std::max(ch, 1) * std::max(frames, 1), 3));
    }
  };
  rows.push_back(
      PlanarRow<InterleaveF32ToS24Fn, const float*>("InterleaveF32ToS24", InterleaveF32ToS24Table, IntS24{}));
  struct DeintS16 {
    uint8_t* plane(CaseBuffers& b, int32_t frames) const { return b.Output(Bytes(frames, 4), 1).Origin(); }
    PrimitiveStatus operator()(DeinterleaveS16ToF32Fn* fn, CaseBuffers& b, float* const* planes, int32_t ch,
                               int32_t frames) const {
      return fn(In<int16_t>(b, std::max(ch, 1) * std::max(frames, 1), 2), planes, ch, frames);
    }
  };
  // The model replaces tier 0 as the reference here; the 24-bit rows pass none and are held to
  // tier 0 itself.
  rows.push_back(PlanarRow<DeinterleaveS16ToF32Fn, float*>("DeinterleaveS16ToF32", DeinterleaveS16ToF32Table,
                                                           DeintS16{}, DeinterleaveS16ToF32Single));
  struct IntS16 {
    // Samples in [-1.5, 1.5] with the edge cases of the single-precision
    // path among them: not a number, infinities, tiny negatives, boundaries.
    const float* plane(CaseBuffers& b, int32_t frames) const {
      static const float kSpecial[] = {std::numeric_limits<float>::quiet_NaN(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       -1.0e-15f,
                                       1.0f,
                                       -1.0f,
                                       std::bit_cast<float>(0x3F7FFF00u),
                                       std::bit_cast<float>(0x38800080u),
                                       -0.0f};
      uint8_t* p = FiniteFloats(b, frames, 1.5f);
      // Replaces samples 5, 16, 27 and so on with entries 0, 1, 2 of the list, since (5 + 11k) /
      // 11 is k. All nine appear once a plane has 94 frames; shorter planes get only the first
      // ones.
      for (int32_t i = 5; i < frames; i += 11) std::memcpy(p + 4 * i, &kSpecial[(i / 11) % std::size(kSpecial)], 4);
      return reinterpret_cast<const float*>(p);
    }
    PrimitiveStatus operator()(InterleaveF32ToS16Fn* fn, CaseBuffers& b, const float* const* planes, int32_t ch,
                               int32_t frames) const {
      return fn(planes, ch, frames, Out<int16_t>(b, std::max(ch, 1) * std::max(frames, 1), 2));
    }
  };
  rows.push_back(PlanarRow<InterleaveF32ToS16Fn, const float*>("InterleaveF32ToS16", InterleaveF32ToS16Table, IntS16{},
                                                               InterleaveF32ToS16Single));
  return rows;
}

}  // namespace
TIER_CHECK_ROWS(AudioRows);
}  // namespace tier_check
