#pragma once
// Planar audio: one heap block per channel, all the same size, up to 128
// channels. The buffer keeps no format: callers know the sample width and
// pass sizes in bytes per channel.
#include <vector>

#include "core/memory/auto_obj_base.h"
#include "core/memory/blob_holder.h"

inline constexpr int32_t kMaxAudioChannels = 128;
// The largest plane: sizes are 64-bit at the interface, blocks 32-bit inside.
inline constexpr int64_t kMaxChannelBytes = 0x7FFFFFF0;

class KChannelsBuffer : public AutoObjBase<KChannelsBuffer> {
 public:
  KChannelsBuffer();
  ~KChannelsBuffer() override;
  KChannelsBuffer(const KChannelsBuffer&) = delete;
  KChannelsBuffer& operator=(const KChannelsBuffer&) = delete;

  // Releases every block and the silence block's memory.
  void Clear();
  // Limited to 128; a negative count keeps the current one.
  void SetChannelCount(int32_t count);
  int32_t GetChannelCount() const { return int32_t(m_blocks.size()); }
  // Bytes per channel (channel 0's size), 0 without channels.
  int64_t GetChannelBytes() const;

  // Every block to `bytes`, keeping its data; with zeroFill the new bytes
  // are zeroed. E_OUTOFMEMORY (buffer cleared) when memory runs out or the
  // size is past the block limit.
  HRESULT ResizeChannels(int64_t bytes, int32_t count, bool zeroFill);
  // The same without keeping the data; zeroFill zeroes the whole size.
  HRESULT AllocChannels(int64_t bytes, int32_t count, bool zeroFill);
  // Drops channels from the end or adds silent ones.
  HRESULT TrimChannels(int32_t count);

  // An existing channel's data plus offset (null when offset is not below
  // its capacity); for any other index the silence block, zeroed, as large
  // as channel 0 (null when that is empty).
  uint8_t* GetChannelData(int32_t index, int64_t offset);
  // Entry i = GetChannelData(first + i, offset) for i below count
  // (negative: all channels, at most 128).
  void FillPlaneTable(int64_t offset, int32_t first, int32_t count);
  void* const* Planes() const { return m_planes; }

  // Copies count channels (0: all) into dst, from firstSrc to firstDst, at
  // most limit bytes each (0: no limit); missing sources copy silence.
  void CopyChannels(KChannelsBuffer& dst, int32_t count, int32_t firstSrc, int32_t firstDst, int64_t limit);
  // 16-bit planes to float planes (x * 2^-15) and back (x * 2^15, nearest
  // even, saturated).
  void ConvertS16ToFloat(KChannelsBuffer& dst, int32_t count, int32_t firstSrc, int32_t firstDst);
  void ConvertFloatToS16(KChannelsBuffer& dst, int32_t count, int32_t firstSrc, int32_t firstDst);

  // Folds channels above target into the first ones by the fixed table;
  // true when it mixed.
  bool MixDownChannels(int32_t target, bool isFloat);
  // Drops bytes from the front of every channel; the bytes removed.
  int64_t RemoveFront(int64_t bytes);

 private:
  void* m_planes[kMaxAudioChannels];
  std::vector<CHeapBlob*> m_blocks;
  CNewBlob m_silence;
};
