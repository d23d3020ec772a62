#pragma once
// Sample-rate matching of an audio line, channel by channel. Each channel
// has a state that carries the input history and the fractional input
// position across calls, so audio appended in small pieces joins without
// seams. Two families: 16-bit planes and float planes.
#include <memory>
#include <vector>

#include "audio/channels_buffer.h"
#include "primitives/audio/resampler/resampler.h"

// Samples of context on each side of the position.
inline constexpr int32_t kRateHistory = 32;

template <class Sample>
struct RateState {
  RateState() = default;
  ~RateState();
  RateState(const RateState&) = delete;
  RateState& operator=(const RateState&) = delete;

  // The designed filter is only read while resampling, so channels of one
  // line prepared for the same rates share it; the rest is each channel's own.
  std::shared_ptr<const ResamplerState> filter;
  const ResamplerState* handle = nullptr;  // filter's, null while the rates are equal
  double position = 0.0;                   // input position of the next output, from the window's start
  int32_t history = 0;
  int32_t held = 0;  // samples in the window
  CNewBlob window;
  int32_t inRate = 0;
  int32_t outRate = 0;
};

using RateStateS16 = RateState<int16_t>;
using RateStateF32 = RateState<float>;
using RateStatesS16 = std::vector<std::unique_ptr<RateStateS16>>;
using RateStatesF32 = std::vector<std::unique_ptr<RateStateF32>>;

// Makes the array exactly n long (new states appended, surplus destroyed).
template <class Sample>
void ResizeRateStates(std::vector<std::unique_ptr<RateState<Sample>>>& states, size_t n);

// S_FALSE when already prepared for these values, S_OK after preparing,
// E_FAIL when the filter cannot be made (the state stays reset).
HRESULT ResamplerS16Prepare(RateStateS16& state, int32_t inRate, int32_t outRate, int32_t history);
HRESULT ResamplerF32Prepare(RateStateF32& state, int32_t inRate, int32_t outRate, int32_t history);
void ResamplerS16Reset(RateStateS16& state);
void ResamplerF32Reset(RateStateF32& state);
// to goes on from where from stands, sharing its filter: what to makes
// next is what from would make. False (to unchanged but for its window)
// when from is not prepared or the window cannot be copied.
bool ResamplerF32CopyState(const RateStateF32& from, RateStateF32& to);

// One channel: n source samples (null: drain the held context) into dst,
// which has room for capacity samples; *count gets the samples written.
// Nothing is written when a run could exceed the room.
HRESULT ResampleChannelS16(RateStateS16& state, int32_t inRate, const int16_t* src, int32_t n, int32_t outRate,
                           int16_t* dst, int64_t capacity, int32_t* count, int32_t history);
HRESULT ResampleChannelF32(RateStateF32& state, int32_t inRate, const float* src, int32_t n, int32_t outRate,
                           float* dst, int64_t capacity, int32_t* count, int32_t history);

// Every source channel (up to the destination's count) into the
// destination planes from byte offset on. E_OUTOFMEMORY when the planes
// cannot be sized (nothing converted).
HRESULT ResampleChannelsS16(RateStatesS16& states, int32_t inRate, KChannelsBuffer& src, int32_t outRate,
                            KChannelsBuffer& dst, int64_t offset);
HRESULT ResampleChannelsF32(RateStatesF32& states, int32_t inRate, KChannelsBuffer& src, int32_t outRate,
                            KChannelsBuffer& dst, int64_t offset);
