#pragma once
// One audio line: a first-in first-out store of audio in one format, kept
// planar in 16-bit or 32-bit float samples. PutAudio converts depth,
// channels and rate of what is appended into the line's format; ReadAudio
// copies out interleaved (or planar) without consuming; RemoveSamples drops
// what was consumed. The line takes no lock of its own: its owner
// serialises every call (with the line lock or a lock of its own).
//
// 8-bit samples are unsigned, centred on 128: they come in as
// (b - 128) / 128 and go out as 128 + 128 x rounded and clamped, and a line
// of 8-bit format keeps them in 16-bit planes.
//
// Formats the line has no rule for are refused with E_INVALIDARG and
// change nothing: interleaved widths above 4 bytes, more than 128
// channels, negative byte counts. A put whose planes would pass the
// block limit gives E_OUTOFMEMORY and appends nothing.
//
// The line holds at most kMaxHeldSeconds of sound at its own rate (the
// longest a frame's sound may span): a put beyond it drops the oldest
// samples, and so does a rate change before it converts what is held. A
// filter that cannot be made passes samples unconverted, so a line at an
// extreme rate could otherwise gather hours of sound and spend minutes
// resampling it on the next rate change. An owner whose frames carry more
// than that raises the bound for the sound it still needs (HoldAtLeast).
#include "audio/audio_format.h"
#include "audio/channels_buffer.h"
#include "audio/rate_match.h"
#include "platform/sync/critical_section.h"

// Bytes of one sample in a line's planes for the depth: 2 (16-bit, also
// for 8-bit) or 4 (float, also for 24-bit and 32-bit integers); 0 for no depth.
int32_t LineStoredWidth(int32_t bits);

class KAudioBuffer2 : public AutoObjBase<KAudioBuffer2> {
 public:
  static constexpr int64_t kMaxHeldSeconds = 110;

  KAudioBuffer2() = default;
  ~KAudioBuffer2() override = default;
  KAudioBuffer2(const KAudioBuffer2&) = delete;
  KAudioBuffer2& operator=(const KAudioBuffer2&) = delete;

  // A new line with one reference; E_POINTER for a null pointer.
  static HRESULT Create(KAudioBuffer2** out);

  // The format and count silent samples per channel.
  HRESULT SetFormat(const K_AUD_PROPS* format, int64_t count);
  // Switches to a new format, converting what the line holds; the sample
  // count afterwards (-1 for a null format).
  HRESULT ChangeFormat(const K_AUD_PROPS* format);
  // Appends interleaved audio (null data: silence); the sample count afterwards.
  HRESULT PutAudio(const K_AUD_PROPS* format, const void* data, int64_t bytes, bool adoptWhenEmpty, bool mixDown);
  // Copies up to count samples (negative: all) out in the requested format
  // (null: the line's own); the samples read, -1 when the requested rate
  // differs from the line's. The rest of the destination up to count is zeroed.
  int32_t ReadAudio(const K_AUD_PROPS* requested, void* dst, int64_t count, int32_t firstChannel, int32_t channelCount,
                    bool planar);
  // Reads into the line's own output block and hands out its address.
  int32_t ReadAudioAlloc(const K_AUD_PROPS* requested, void** out, int64_t count, int32_t firstChannel,
                         int32_t channelCount, bool planar);
  int64_t GetReadSize(const K_AUD_PROPS* requested, int64_t count);
  // Drops count samples (negative: all) from the front; the samples removed.
  int64_t RemoveSamples(int64_t count);
  // The line may hold at least this much sound (100-ns units) beyond the
  // kMaxHeldSeconds bound, until the owner says otherwise (0: the bound alone).
  void HoldAtLeast(int64_t duration) { m_holdAtLeast = duration > 0 ? duration : 0; }

  void Flush();
  void FlushAndShrink();
  void Reset();

  int64_t GetSampleCount() const;
  bool HasChannels() const;
  int64_t HasData() const { return m_data.GetChannelBytes(); }
  int64_t BytesToSamples(int64_t bytes) const;
  int64_t GetDuration() const;
  double GetDurationSeconds() const;
  // Samples dropped at the kMaxHeldSeconds bound over the line's life, so
  // an owner can count the puts that lost sound.
  int64_t SamplesDroppedAtLimit() const { return m_droppedAtLimit; }

  const K_AUD_PROPS& Format() const { return m_format; }
  int32_t ChannelCount() const { return m_data.GetChannelCount(); }
  // A channel's samples (16-bit or float by the stored width), or null.
  const uint8_t* ChannelData(int32_t channel) { return m_data.GetChannelData(channel, 0); }
  int32_t StoredWidth() const { return LineStoredWidth(m_format.nBitsPerSample); }

  // The line lock, for owners that serialise with it.
  CriticalSection m_lineLock;

 private:
  HRESULT PutAudioImpl(const K_AUD_PROPS* f, const void* d, int64_t b, bool adopt, bool mix);
  HRESULT ChangeFormatImpl(const K_AUD_PROPS* f);
  int32_t ReadAudioImpl(const K_AUD_PROPS* r, void* p, int64_t c, int32_t k, int32_t m, bool planar);
  HRESULT Resample(int32_t inRate, KChannelsBuffer& src, int32_t outRate, KChannelsBuffer& dst, int64_t offset);
  void DestroyStates();
  // Drops the oldest samples beyond the larger of kMaxHeldSeconds and the
  // owner's HoldAtLeast, at the line's rate.
  void DropBeyondHeldLimit();

  K_AUD_PROPS m_format{};
  KChannelsBuffer m_data;
  CNewBlob m_output;
  KChannelsBuffer m_scratch;
  RateStatesS16 m_states16;
  RateStatesF32 m_statesF32;
  int64_t m_droppedAtLimit = 0;
  int64_t m_holdAtLeast = 0;
};

// True when the line has conversion rules for the format's interleaved
// width (1 to 4 bytes) and its channel count fits the plane table.
bool IsLineFormatSupported(const K_AUD_PROPS* format);
