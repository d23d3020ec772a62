#pragma once
// How the audio engine reads K_AUD_PROPS: a negative channel count means no
// audio, a negative depth float samples of that many bits, 0 "not given".
// Plain functions without state that never fail: an unusable record gives
// 0 or false.
#include "core/media/media_records.h"
#include "device_stand_ins/audio/wave_format.h"

bool IsAudioPropsValid(const K_AUD_PROPS* props, bool strict);
// Two nulls are equal; nTrackSplitBits is not compared.
bool CompareAudioProps(const K_AUD_PROPS* a, const K_AUD_PROPS* b);

// Bytes of one interleaved sample: ceil(|bits| / 8); with widen, 3 becomes 4
// (the width of a sample inside an audio line).
int32_t StorageBytesPerSample(int32_t bits, bool widen);
// The byte that fills silence of the depth: 0x80 for unsigned 8-bit
// samples (centred on 128), 0 for every other depth.
uint8_t AudioSilenceByte(int32_t bits);

// Sizes and durations (100-ns units), 0 unless the record is valid in the
// strict form; rounded half away from zero, saturated at 64 bits.
int64_t AudioSamplesFromTime(const K_AUD_PROPS* props, int64_t time);
int64_t AudioTimeFromSamples(const K_AUD_PROPS* props, int64_t samples);
int64_t AudioBytesFromSamples(const K_AUD_PROPS* props, int64_t samples);
int64_t AudioBytesFromTime(const K_AUD_PROPS* props, int64_t time);

// The format a read gives: the request with its gaps filled from the own one.
K_AUD_PROPS ResolveOutputAudioProps(const K_AUD_PROPS* requested, const K_AUD_PROPS* own);

WAVEFORMATEX WaveFormatFromAudioProps(const K_AUD_PROPS* props);
// A mask of 0xFFFFFFFF gives one bit for each channel.
WAVEFORMATEXTENSIBLE WaveFormatExtensibleFromAudioProps(const K_AUD_PROPS* props, DWORD channelMask);

// Channels, rate and depth of a wave record; float (tag 3, or an extensible
// record with the float sub-format) gives a negative depth. A null record
// gives all zero.
K_AUD_PROPS AudioPropsFromWaveFormat(const WAVEFORMATEX* format);

// A double made into a 64-bit count: cut toward zero, saturated, NaN 0.
int64_t SaturateToInt64(double v);
