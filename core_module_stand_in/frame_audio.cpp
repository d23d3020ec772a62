// Audio operations of the frame class: interleaved samples of unsigned
// 8-bit (silence at 128), 16, 24 or 32-bit integers or 32-bit float
// (negative depth), per-channel blocks,
// gain ramps, mixes, copies and channel remaps.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/media/video_format.h"
#include "core/text/string_list.h"
#include "platform/base/hr_exception.h"
#include "core_module_stand_in/core_stats.h"
#include "core_module_stand_in/frame.h"

namespace zt_core_module {
namespace {

// Works on m_audio, one byte buffer whose layout m_props.audProps describes, and holds m_lock
// while touching either. Gain and mix go through ReadSample and WriteSample, so their arithmetic
// runs in double whatever the depth, while remaps and copies move bytes without decoding them. One
// channel is edited in two steps: ZTAudioChannelGetBytes hands out a packed copy kept in
// m_channelBlocks, and ZTAudioChannelsUpdate writes such copies back and drops them. Other
// operations that change the samples or their format clear m_channelBlocks, so edits not yet
// written back are lost then; only adding a channel keeps them.
constexpr int32_t kMaxChannels = kMaxAudioChannels;

// The fields of n that are given (not 0) replace those of v.
void KeepGivenVideoFields(K_VID_PROPS* v, const K_VID_PROPS& n) {
  // As 0 means "not given", a merge can replace a field but cannot reset one to 0.
  if (n.eVideoFormat) v->eVideoFormat = n.eVideoFormat;
  if (n.fccType) v->fccType = n.fccType;
  if (n.nWidth) v->nWidth = n.nWidth;
  if (n.nHeight) v->nHeight = n.nHeight;
  if (n.nRowBytes) v->nRowBytes = n.nRowBytes;
  if (n.eInterlace) v->eInterlace = n.eInterlace;
  if (n.nAspectX) v->nAspectX = n.nAspectX;
  if (n.nAspectY) v->nAspectY = n.nAspectY;
  if (n.dblRate != 0.0) v->dblRate = n.dblRate;
  if (n.eScaleType) v->eScaleType = n.eScaleType;
  if (n.e3DFormat) v->e3DFormat = n.e3DFormat;
}

// A record of a picture, as frames of a format are made: neither disabled nor custom without a pixel format.
bool DescribesVideo(const K_VID_PROPS& v) {
  return v.eVideoFormat != eKVF_Disabled && (v.eVideoFormat != eKVF_Custom || v.fccType != 0);
}

// Whether a stored record describes a picture the validity test refuses.
// Row bytes 0 mean the pixel format's own row, as a frame made for a
// target given without them stores it.
bool DescribesInvalidVideo(const K_VID_PROPS& v) {
  if (!DescribesVideo(v)) return false;
  K_VID_PROPS completed = v;
  // Only the copy gets the row size, so the stored record keeps its 0.
  if (completed.nRowBytes == 0) completed.nRowBytes = RowBytesOfProps(&completed);
  return !IsVideoPropsValid(&completed);
}

// FullScale, ReadSample and WriteSample treat a depth they don't know as float, so gain and mix
// must pass this test before they touch a sample.
bool SupportedDepth(int32_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == -32; }

// Full scale of a depth, so that mixes of different depths meet in [-1, 1).
double FullScale(int32_t bits) {
  switch (bits) {
    case 8:
      return 128.0;
    case 16:
      return 32768.0;
    case 24:
      return 8388608.0;
    case 32:
      return 2147483648.0;
    default:
      return 1.0;
  }
}

double ReadSample(const uint8_t* p, int32_t bits) {
  switch (bits) {
    case 8:
      // Moves unsigned 0..255 to -128..127, so that silence is 0 and a gain scales around it.
      return p[0] - 128;
    case 16: {
      int16_t v;
      // Samples are copied out with memcpy because p points into a byte buffer and need not be
      // aligned for the type.
      std::memcpy(&v, p, 2);
      return v;
    }
    case 24: {
      // The three bytes, lowest first, go to the top of the word so that the shift back by 8
      // extends the sign: FF FF FF becomes 0xFFFFFF00 and then -1.
      const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                             static_cast<uint32_t>(p[2]) << 24) >>
                        8;
      return v;
    }
    case 32: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    default: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

// Integers are rounded half away from zero and saturate; float is stored as float.
void WriteSample(uint8_t* p, int32_t bits, double v) {
  if (bits == -32) {
    // + 0.0f: silence is stored as +0, whatever the sign of what was scaled to it.
    const float f = static_cast<float>(v) + 0.0f;
    std::memcpy(p, &f, 4);
    return;
  }
  // The range is lopsided, as in two's complement: -32768 to 32767 for 16 bits. A value of 32767.6
  // rounds to 32768 and is clamped to 32767.
  const double top = FullScale(bits) - 1.0, bottom = -FullScale(bits);
  double r = std::isnan(v) ? 0.0 : (v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
  // Clamping comes before the cast because converting a double outside the integer's range is
  // undefined; NaN has become 0 by now for the same reason.
  r = std::clamp(r, bottom, top);
  const int64_t i = static_cast<int64_t>(r);
  if (bits == 8) {
    p[0] = static_cast<uint8_t>(i + 128);
  } else if (bits == 16) {
    const int16_t s = static_cast<int16_t>(i);
    std::memcpy(p, &s, 2);
  } else if (bits == 24) {
    const uint32_t u = static_cast<uint32_t>(i);
    p[0] = static_cast<uint8_t>(u), p[1] = static_cast<uint8_t>(u >> 8), p[2] = static_cast<uint8_t>(u >> 16);
  } else {
    const int32_t s = static_cast<int32_t>(i);
    std::memcpy(p, &s, 4);
  }
}

// dB to amplitude; -inf is silence. NaN and +inf are refused.
bool Amplitude(double db, double* a) {
  // On refusal *a is left untouched. 0 dB gives exactly 1.0, which ZTAudioGain compares against,
  // and -20 dB gives 0.1.
  if (std::isnan(db) || db == HUGE_VAL) return false;
  *a = db == -HUGE_VAL ? 0.0 : std::pow(10.0, db / 20.0);
  return true;
}

// The channels a list names (null or empty: all); false for a malformed list.
bool ChannelsOf(BSTR list, int32_t channels, std::vector<bool>* chosen) {
  // A negative channel count is taken as 0, giving an empty vector.
  chosen->assign(static_cast<size_t>(std::max(channels, 0)), list == nullptr || list[0] == 0);
  if (!list || !list[0]) return true;
  IntList values;
  if (FAILED(::ParseIntList(list, values))) return false;
  // Channels the frame doesn't have are ignored and repeats do no harm: values 1, 1 and 9 for a
  // stereo frame choose channel 1 alone.
  for (int32_t v : values)
    if (v >= 0 && v < channels) (*chosen)[static_cast<size_t>(v)] = true;
  return true;
}

}  // namespace

// Returns a new block of the given size, copied from address or filled with the silence byte when
// address is 0. A size of 0 or less gives an empty block and address is not read; otherwise that
// many bytes must be readable there.
std::vector<uint8_t> AudioBlockOf(int32_t bytes, int64_t address, uint8_t silence) {
  std::vector<uint8_t> block;
  if (bytes > 0) {
    CheckAllocation();
    block.resize(static_cast<size_t>(bytes), silence);
    if (address) std::memcpy(block.data(), reinterpret_cast<const void*>(address), block.size());
  }
  return block;
}

// Rebuilds m_audio so that new channel k holds old channel map[k]; an entry that names no old
// channel gives silence, and a repeated one duplicates its channel. For stereo, the map {1, 0, -1}
// swaps the two channels and adds a silent third. The caller holds m_lock and has checked that the
// depth has a nonzero packed width.
void CoreFrame::RelayoutChannelsLocked(const std::vector<int32_t>& map) {
  const int32_t bits = m_props.audProps.nBitsPerSample;
  const int32_t oldChannels = std::max(m_props.audProps.nChannels, 0);
  const int32_t width = PackedSampleBytes(bits);
  const int32_t samples = SamplesLocked();
  const int32_t newChannels = static_cast<int32_t>(map.size());
  CheckAllocation();
  // Filled with silence up front, so the loop can simply skip entries without a source. Building
  // beside m_audio also means that a failed allocation leaves the frame as it was.
  std::vector<uint8_t> out(static_cast<size_t>(samples) * newChannels * width, SilenceByte(bits));
  for (int32_t s = 0; s < samples; ++s) {
    for (int32_t k = 0; k < newChannels; ++k) {
      const int32_t from = map[static_cast<size_t>(k)];
      if (from < 0 || from >= oldChannels) continue;
      // Offsets count whole interleaved groups: with 16-bit samples going from 2 to 3 channels, s
      // = 2, k = 1 and from = 0 copy from byte (2*2+0)*2 = 8 to byte (2*3+1)*2 = 14.
      std::memcpy(&out[(static_cast<size_t>(s) * newChannels + k) * width],
                  &m_audio[(static_cast<size_t>(s) * oldChannels + from) * width], static_cast<size_t>(width));
    }
  }
  m_audio = std::move(out);
  m_props.audProps.nChannels = newChannels;
  // The blocks are keyed by the old channel numbers, so writing them back later could hit the
  // wrong channel.
  m_channelBlocks.clear();
}

// Relabels the frame's format with the fields given in props and, if channelRemap is not empty,
// rearranges the channels. Apart from the remap the stored samples stay byte for byte: a new depth
// or rate changes only how they are read.
HRESULT CoreFrame::ZTAVPropsSet(const K_AV_PROPS* props, BSTR channelRemap) {
  if (props && props->audProps.nChannels > kMaxChannels) return E_INVALIDARG;
  return HResultBarrier([&] {
    std::vector<int32_t> map;
    if (channelRemap && channelRemap[0]) {
      // A list that yields no channels is refused, so from here on an empty map means that no
      // remap was asked for.
      if (FAILED(::ParseIntList(channelRemap, map)) || map.empty() || map.size() > kMaxChannels) return E_INVALIDARG;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (props) {
      // A relabel that leaves a picture's record the validity test refuses
      // is refused whole, before anything changes; a record that was so
      // already is not the relabel's doing.
      K_VID_PROPS merged = m_props.vidProps;
      KeepGivenVideoFields(&merged, props->vidProps);
      if (DescribesInvalidVideo(merged) && !DescribesInvalidVideo(m_props.vidProps)) return E_INVALIDARG;
    }
    // The remap must run while nBitsPerSample still describes the stored bytes, so it precedes the
    // new depth below. It is also the step that allocates, and if that throws no field has been
    // changed yet. Without a channel count or a known depth there is nothing to move, and only the
    // count is set.
    if (!map.empty() && m_props.audProps.nChannels > 0 && PackedSampleBytes(m_props.audProps.nBitsPerSample) > 0)
      RelayoutChannelsLocked(map);
    else if (!map.empty())
      m_props.audProps.nChannels = static_cast<int32_t>(map.size());
    if (props) {
      KeepGivenVideoFields(&m_props.vidProps, props->vidProps);
      K_AUD_PROPS& a = m_props.audProps;
      const K_AUD_PROPS& na = props->audProps;
      // A remap has laid the channels out already.
      if (na.nChannels && map.empty()) a.nChannels = na.nChannels;
      if (na.nSamplesPerSec) a.nSamplesPerSec = na.nSamplesPerSec;
      if (na.nBitsPerSample) a.nBitsPerSample = na.nBitsPerSample;
      if (na.nTrackSplitBits) a.nTrackSplitBits = na.nTrackSplitBits;
      if (props->ancData.eFlags) m_props.ancData = props->ancData;
      if (props->bLocked) m_props.bLocked = props->bLocked;
      m_channelBlocks.clear();
    }
    return S_OK;
  });
}

HRESULT CoreFrame::ZTAudioSet(const K_AUD_PROPS* props, int32_t bytes, int64_t address) {
  if (bytes < 0 || (props && props->nChannels > kMaxChannels)) return E_INVALIDARG;
  return HResultBarrier([&] {
    // Copied before the lock is taken, so a long copy doesn't hold up other users of the frame and
    // a failed one changes nothing.
    std::vector<uint8_t> block = AudioBlockOf(bytes, address, SilenceByte(props ? props->nBitsPerSample : 0));
    std::lock_guard<std::mutex> guard(m_lock);
    // With props null, new bytes keep the current format, while zero bytes reset it too.
    // ZTAudioCopyTo uses the latter to pass on a frame without audio.
    if (props)
      m_props.audProps = *props;
    else if (bytes == 0)
      m_props.audProps = K_AUD_PROPS{};
    m_audio = std::move(block);
    m_channelBlocks.clear();
    return S_OK;
  });
}

// Gives the address of a packed copy of one channel, not of m_audio: writes through it reach the
// interleaved samples only with ZTAudioChannelsUpdate. The address holds until m_channelBlocks is
// cleared. With create set, a channel beyond the present count is added.
HRESULT CoreFrame::ZTAudioChannelGetBytes(int32_t channel, int32_t create, int32_t* bytes, int64_t* address) {
  if (!bytes || !address) return E_POINTER;
  *bytes = 0;
  *address = 0;
  if (channel < 0 || channel >= kMaxChannels) return E_INVALIDARG;
  return HResultBarrier([&] {
    std::lock_guard<std::mutex> guard(m_lock);
    const int32_t bits = m_props.audProps.nBitsPerSample;
    const int32_t width = PackedSampleBytes(bits);
    if (!width || m_props.audProps.nSamplesPerSec <= 0) return E_UNEXPECTED;
    int32_t channels = std::max(m_props.audProps.nChannels, 0);
    if (channel >= channels) {
      if (!create) return E_INVALIDARG;
      // Existing channels map to themselves and the rest to silence: asking for channel 4 of a
      // stereo frame gives {0, 1, -1, -1, -1}.
      std::vector<int32_t> map(static_cast<size_t>(channel) + 1, -1);
      for (int32_t c = 0; c < channels; ++c) map[static_cast<size_t>(c)] = c;
      if (channels == 0) {
        m_audio.clear();
        m_props.audProps.nChannels = 0;
      }
      // Blocks handed out so far keep their addresses.
      auto blocks = std::move(m_channelBlocks);
      // RelayoutChannelsLocked clears m_channelBlocks, so the blocks are set aside and put back
      // whether it succeeds or throws. Their keys still fit, since existing channels keep their
      // numbers.
      try {
        RelayoutChannelsLocked(map);
      } catch (...) {
        m_channelBlocks = std::move(blocks);
        throw;
      }
      m_channelBlocks = std::move(blocks);
      channels = channel + 1;
    }
    // A block already handed out is returned as it stands; copying it afresh from m_audio would
    // discard the caller's pending writes.
    auto it = m_channelBlocks.find(channel);
    if (it == m_channelBlocks.end()) {
      const int32_t samples = SamplesLocked();
      CheckAllocation();
      std::vector<uint8_t> block(static_cast<size_t>(samples) * width);
      for (int32_t s = 0; s < samples; ++s)
        std::memcpy(&block[static_cast<size_t>(s) * width],
                    &m_audio[(static_cast<size_t>(s) * channels + channel) * width], static_cast<size_t>(width));
      it = m_channelBlocks.emplace(channel, std::move(block)).first;
    }
    *bytes = static_cast<int32_t>(it->second.size());
    *address = it->second.empty() ? 0 : reinterpret_cast<int64_t>(it->second.data());
    return S_OK;
  });
}

HRESULT CoreFrame::ZTAudioChannelsUpdate() {
  std::lock_guard<std::mutex> guard(m_lock);
  const int32_t width = PackedSampleBytes(m_props.audProps.nBitsPerSample);
  const int32_t channels = std::max(m_props.audProps.nChannels, 0);
  const int32_t samples = SamplesLocked();
  for (const auto& [channel, block] : m_channelBlocks) {
    if (channel >= channels) continue;
    // Bounded by both sides, so neither buffer is overrun: a 960-byte block of 16-bit samples
    // holds 480, but only 400 are written if the frame has 400. Width 0 gives no samples instead
    // of a division by zero.
    const int32_t n = std::min<int32_t>(samples, width ? static_cast<int32_t>(block.size() / width) : 0);
    for (int32_t s = 0; s < n; ++s)
      std::memcpy(&m_audio[(static_cast<size_t>(s) * channels + channel) * width],
                  &block[static_cast<size_t>(s) * width], static_cast<size_t>(width));
  }
  // Addresses handed out earlier end here; the next ZTAudioChannelGetBytes builds a new block.
  m_channelBlocks.clear();
  return S_OK;
}

HRESULT CoreFrame::ZTAudioGain(BSTR channelList, double startDb, double endDb) {
  double a0 = 0, a1 = 0;
  if (!Amplitude(startDb, &a0) || !Amplitude(endDb, &a1)) return E_INVALIDARG;
  return HResultBarrier([&] {
    std::lock_guard<std::mutex> guard(m_lock);
    const int32_t bits = m_props.audProps.nBitsPerSample;
    const int32_t channels = m_props.audProps.nChannels;
    const int32_t samples = SamplesLocked();
    if (samples == 0) return S_OK;
    if (!SupportedDepth(bits)) return E_NOTIMPL;
    std::vector<bool> chosen;
    // Checked before the unity shortcut, so a malformed list is refused even when both gains are 0
    // dB.
    if (!ChannelsOf(channelList, channels, &chosen)) return E_INVALIDARG;
    if (a0 == 1.0 && a1 == 1.0) return S_OK;
    const int32_t width = PackedSampleBytes(bits);
    // Blocks copied before the gain would otherwise undo it when ZTAudioChannelsUpdate writes them
    // back.
    m_channelBlocks.clear();
    // From 0 dB to -inf over 4 samples the factors are 1, 0.75, 0.5 and 0.25. The end gain itself
    // is not reached, so a following frame that starts with it continues the ramp without a
    // repeated step.
    for (int32_t s = 0; s < samples; ++s) {
      // Linear in amplitude from the start gain at the first sample towards the end gain after the last.
      const double g = a0 + (a1 - a0) * s / samples;
      for (int32_t c = 0; c < channels; ++c) {
        if (!chosen[static_cast<size_t>(c)]) continue;
        uint8_t* p = &m_audio[(static_cast<size_t>(s) * channels + c) * width];
        WriteSample(p, bits, ReadSample(p, bits) * g);
      }
    }
    return S_OK;
  });
}

// Mixes the other frame's samples into this one, channel by channel, under a gain ramp. Symmetric
// fades from this frame to the other; otherwise the scaled samples are added.
HRESULT CoreFrame::ZTAudioMix(IZTFrame* other, double startDb, double endDb, int32_t symmetric, BSTR) {
  if (!other) return E_POINTER;
  double a0 = 0, a1 = 0;
  if (!Amplitude(startDb, &a0) || !Amplitude(endDb, &a1)) return E_INVALIDARG;
  return HResultBarrier([&] {
    AudioSnapshot theirs;
    // The other frame's samples are gathered before m_lock is taken, so no call to that frame runs
    // under this lock, and a frame mixed with itself reads its unmixed samples.
    if (CoreFrame* mine = From(other)) {
      theirs = mine->AudioCopy();
    } else {
      ZT_FRAME_INFO info;
      const HRESULT hr = other->ZTAllGet(&info);
      if (FAILED(hr)) return hr;
      theirs.props = info.avProps.audProps;
      if (info.cbAudio && info.lpAudio) {
        CheckAllocation();
        const auto* p = reinterpret_cast<const uint8_t*>(info.lpAudio);
        theirs.bytes.assign(p, p + info.cbAudio);
      }
    }
    const int32_t otherBits = theirs.props.nBitsPerSample;
    const int32_t otherChannels = std::max(theirs.props.nChannels, 0);
    const int32_t otherWidth = PackedSampleBytes(otherBits);
    const int32_t otherSamples =
        otherChannels && otherWidth
            ? static_cast<int32_t>(static_cast<int64_t>(theirs.bytes.size()) / (int64_t{otherChannels} * otherWidth))
            : 0;

    std::lock_guard<std::mutex> guard(m_lock);
    K_AUD_PROPS& own = m_props.audProps;
    if (SamplesLocked() == 0 && otherSamples > 0) {
      // Nothing of our own yet: silence in the other frame's format.
      CheckAllocation();
      own = theirs.props;
      m_audio.assign(theirs.bytes.size(), SilenceByte(own.nBitsPerSample));
    }
    const int32_t samples = SamplesLocked();
    if (samples == 0) return S_OK;
    // Samples are paired by index without resampling, so two known rates must match; a rate of 0
    // on either side is let through.
    if (own.nSamplesPerSec > 0 && theirs.props.nSamplesPerSec > 0 && own.nSamplesPerSec != theirs.props.nSamplesPerSec)
      return E_INVALIDARG;
    if (!SupportedDepth(own.nBitsPerSample) || (otherSamples && !SupportedDepth(otherBits))) return E_NOTIMPL;
    m_channelBlocks.clear();
    const int32_t bits = own.nBitsPerSample, width = PackedSampleBytes(bits), channels = own.nChannels;
    // Values are normalised by one scale and multiplied by the other: 64 in 8 bits is 64 / 128 *
    // 32768 = 16384 in 16 bits.
    const double scale = FullScale(bits), otherScale = FullScale(otherBits);
    for (int32_t s = 0; s < samples; ++s) {
      const double g = a0 + (a1 - a0) * s / samples;
      for (int32_t c = 0; c < channels; ++c) {
        uint8_t* p = &m_audio[(static_cast<size_t>(s) * channels + c) * width];
        double theirsValue = 0.0;
        // Past the other frame's last sample or channel it counts as silence: an additive mix
        // leaves our sample alone, while a symmetric one still fades it by 1 - g.
        if (s < otherSamples && c < otherChannels)
          theirsValue =
              ReadSample(&theirs.bytes[(static_cast<size_t>(s) * otherChannels + c) * otherWidth], otherBits) /
              otherScale * scale;
        const double mine = ReadSample(p, bits);
        // With g = 0.25, mine = 1000 and theirsValue = 2000, symmetric gives 750 + 500 = 1250 and
        // additive gives 1000 + 500 = 1500.
        WriteSample(p, bits, symmetric ? mine * (1.0 - g) + theirsValue * g : mine + theirsValue * g);
      }
    }
    return S_OK;
  });
}

// Without a list the target takes over both samples and format. With one, only the listed channels
// are replaced, and the target keeps its own format and other channels.
HRESULT CoreFrame::ZTAudioCopyTo(BSTR channelList, IZTFrame* target) {
  if (!target) return E_POINTER;
  if (From(target) == this) return S_OK;
  return HResultBarrier([&] {
    AudioSnapshot audio = AudioCopy();
    if (!channelList || !channelList[0]) {
      if (audio.bytes.empty() && audio.props.nChannels == 0 && audio.props.nBitsPerSample == 0)
        return target->ZTAudioSet(nullptr, 0, 0);
      return target->ZTAudioSet(&audio.props, static_cast<int32_t>(audio.bytes.size()),
                                reinterpret_cast<int64_t>(audio.bytes.data()));
    }
    // Listed channels only, into the target's layout.
    std::vector<bool> chosen;
    if (!ChannelsOf(channelList, audio.props.nChannels, &chosen)) return E_INVALIDARG;
    K_AV_PROPS theirs;
    HRESULT hr = target->ZTAVPropsGet(&theirs, nullptr);
    if (FAILED(hr)) return hr;
    // The listed channels are copied as raw bytes, so both frames must use the same depth.
    if (theirs.audProps.nBitsPerSample != audio.props.nBitsPerSample) return E_INVALIDARG;
    const int32_t width = PackedSampleBytes(audio.props.nBitsPerSample);
    const int32_t channels = audio.props.nChannels;
    const int32_t samples =
        channels > 0 && width
            ? static_cast<int32_t>(static_cast<int64_t>(audio.bytes.size()) / (int64_t{channels} * width))
            : 0;
    for (int32_t c = 0; c < channels; ++c) {
      if (!chosen[static_cast<size_t>(c)]) continue;
      int32_t bytes = 0;
      int64_t address = 0;
      // Create is 1, so a channel the target lacks is added. Growing keeps the blocks filled in
      // earlier rounds, which the single update at the end relies on.
      hr = target->ZTAudioChannelGetBytes(c, 1, &bytes, &address);
      if (FAILED(hr)) return hr;
      auto* block = reinterpret_cast<uint8_t*>(address);
      // The shorter frame sets the length: surplus source samples are dropped, and the target's
      // own remain beyond the source's end.
      const int32_t n = std::min(samples, bytes / width);
      for (int32_t s = 0; s < n; ++s)
        std::memcpy(block + static_cast<size_t>(s) * width,
                    &audio.bytes[(static_cast<size_t>(s) * channels + c) * width], static_cast<size_t>(width));
    }
    return target->ZTAudioChannelsUpdate();
  });
}

}  // namespace zt_core_module
