#include "audio/channels_buffer.h"

#include <cstring>

#include "primitives/audio/signal_group.h"

KChannelsBuffer::KChannelsBuffer() { std::memset(m_planes, 0, sizeof(m_planes)); }

KChannelsBuffer::~KChannelsBuffer() { Clear(); }

void KChannelsBuffer::Clear() {
  std::memset(m_planes, 0, sizeof(m_planes));
  SetChannelCount(0);
  NewBlobFree(m_silence);
}

void KChannelsBuffer::SetChannelCount(int32_t count) {
  if (count < 0) return;
  if (count > kMaxAudioChannels) count = kMaxAudioChannels;
  while (int32_t(m_blocks.size()) > count) {
    m_blocks.back()->Release();
    m_blocks.pop_back();
  }
  while (int32_t(m_blocks.size()) < count) {
    CHeapBlob* b = nullptr;
    if (FAILED(HeapBlobCreate(&b))) throw std::bad_alloc();
    m_blocks.push_back(b);
  }
}

int64_t KChannelsBuffer::GetChannelBytes() const { return m_blocks.empty() ? 0 : m_blocks[0]->m_cbSize; }

HRESULT KChannelsBuffer::ResizeChannels(int64_t bytes, int32_t count, bool zeroFill) {
  if (bytes < 0 || bytes > kMaxChannelBytes) {
    Clear();
    return E_OUTOFMEMORY;
  }
  SetChannelCount(count);
  for (CHeapBlob* b : m_blocks) {
    const uint32_t old = b->m_cbSize;
    if (FAILED(HeapBlobResize(*b, uint32_t(bytes)))) {
      Clear();
      return E_OUTOFMEMORY;
    }
    if (zeroFill && b->m_cbSize > old) std::memset(b->m_pData + old, 0, b->m_cbSize - old);
  }
  return S_OK;
}

HRESULT KChannelsBuffer::AllocChannels(int64_t bytes, int32_t count, bool zeroFill) {
  if (bytes < 0 || bytes > kMaxChannelBytes) {
    Clear();
    return E_OUTOFMEMORY;
  }
  SetChannelCount(count);
  for (CHeapBlob* b : m_blocks) {
    if (FAILED(HeapBlobAlloc(*b, uint32_t(bytes)))) {
      Clear();
      return E_OUTOFMEMORY;
    }
    if (zeroFill && b->m_cbSize) std::memset(b->m_pData, 0, b->m_cbSize);
  }
  return S_OK;
}

HRESULT KChannelsBuffer::TrimChannels(int32_t count) { return ResizeChannels(GetChannelBytes(), count, true); }

uint8_t* KChannelsBuffer::GetChannelData(int32_t index, int64_t offset) {
  if (index >= 0 && index < int32_t(m_blocks.size())) {
    CHeapBlob* b = m_blocks[size_t(index)];
    if (offset < 0 || offset >= int64_t(b->m_cbCapacity)) return nullptr;
    return b->m_pData + offset;
  }
  const int64_t n = GetChannelBytes();
  if (n == 0) return nullptr;
  // Zeroed on every call: a caller may have written into it since.
  if (FAILED(NewBlobReserve(m_silence, uint32_t(n))) || !m_silence.m_pData) return nullptr;
  std::memset(m_silence.m_pData, 0, size_t(n));
  return m_silence.m_pData;
}

void KChannelsBuffer::FillPlaneTable(int64_t offset, int32_t first, int32_t count) {
  std::memset(m_planes, 0, sizeof(m_planes));
  if (count < 0) count = GetChannelCount();
  if (count > kMaxAudioChannels) count = kMaxAudioChannels;
  for (int32_t i = 0; i < count; ++i) m_planes[i] = GetChannelData(first + i, offset);
}

void KChannelsBuffer::CopyChannels(KChannelsBuffer& dst, int32_t count, int32_t firstSrc, int32_t firstDst,
                                   int64_t limit) {
  int64_t bytes = GetChannelBytes();
  if (limit > 0 && bytes > limit) bytes = limit;
  if (count == 0) count = GetChannelCount();
  if (FAILED(dst.AllocChannels(bytes, firstDst + count, firstDst >= 1))) return;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t d = firstDst + i;
    if (d < 0 || d >= dst.GetChannelCount() || bytes == 0) continue;
    const uint8_t* s = GetChannelData(firstSrc + i, 0);
    uint8_t* p = dst.GetChannelData(d, 0);
    if (s && p) std::memcpy(p, s, size_t(bytes));
  }
}

void KChannelsBuffer::ConvertS16ToFloat(KChannelsBuffer& dst, int32_t count, int32_t firstSrc, int32_t firstDst) {
  const int64_t samples = GetChannelBytes() / 2;
  if (count == 0) count = GetChannelCount();
  if (FAILED(dst.AllocChannels(samples * 4, firstDst + count, firstDst >= 1))) return;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t d = firstDst + i;
    if (d < 0 || d >= dst.GetChannelCount() || samples == 0) continue;
    const auto* s = reinterpret_cast<const int16_t*>(GetChannelData(firstSrc + i, 0));
    auto* p = reinterpret_cast<float*>(dst.GetChannelData(d, 0));
    if (s && p) ConvertS16ToF32Scaled(s, p, int32_t(samples), 15);
  }
}

void KChannelsBuffer::ConvertFloatToS16(KChannelsBuffer& dst, int32_t count, int32_t firstSrc, int32_t firstDst) {
  const int64_t samples = GetChannelBytes() / 4;
  if (count == 0) count = GetChannelCount();
  if (FAILED(dst.AllocChannels(samples * 2, firstDst + count, firstDst >= 1))) return;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t d = firstDst + i;
    if (d < 0 || d >= dst.GetChannelCount() || samples == 0) continue;
    const auto* s = reinterpret_cast<const float*>(GetChannelData(firstSrc + i, 0));
    auto* p = reinterpret_cast<int16_t*>(dst.GetChannelData(d, 0));
    if (s && p) ConvertF32ToS16Scaled(s, p, int32_t(samples), 1, -15);
  }
}

bool KChannelsBuffer::MixDownChannels(int32_t t, bool isFloat) {
  if (t < 1) return false;
  const int32_t n = GetChannelCount();
  if (t >= n || GetChannelBytes() == 0) {
    ResizeChannels(GetChannelBytes(), t, true);
    return false;
  }
  const int32_t samples = int32_t(GetChannelBytes() / (isFloat ? 4 : 2));
  auto add = [&](int32_t src, int32_t dst) {
    uint8_t* s = m_blocks[size_t(src)]->m_pData;
    uint8_t* d = m_blocks[size_t(dst)]->m_pData;
    if (samples < 1) return;
    if (isFloat)
      AddSamplesF32(reinterpret_cast<const float*>(s), reinterpret_cast<float*>(d), samples);
    else
      AddSamplesS16(reinterpret_cast<const int16_t*>(s), reinterpret_cast<int16_t*>(d), samples);
  };
  if (t == 1) {
    for (int32_t c = 1; c < n; ++c) add(c, 0);
  } else {
    // Source channel k is folded only when it exists and is dropped (t <= k).
    auto has = [&](int32_t k) { return n > k && t <= k; };
    if (has(2)) {
      add(2, 0);
      add(2, 1);
    }
    if (has(3)) {
      add(3, 0);
      add(3, 1);
    }
    if (has(4)) add(4, 0);
    if (has(5)) add(5, 1);
    if (has(6)) {
      add(6, 0);
      if (t >= 6) add(6, 4);
    }
    if (has(7)) {
      add(7, 1);
      if (t >= 6) add(7, 5);
    }
    if (has(8)) {
      if (t < 6) {
        add(8, 0);
        add(8, 1);
      } else {
        add(8, 4);
        add(8, 5);
      }
    }
    if (has(9)) {
      add(9, 0);
      if (t >= 6) add(9, 4);
    }
    if (has(10)) {
      add(10, 1);
      if (t >= 6) add(10, 5);
    }
  }
  TrimChannels(t);
  return true;
}

int64_t KChannelsBuffer::RemoveFront(int64_t bytes) {
  const int64_t size = GetChannelBytes();
  if (bytes <= 0 || size == 0) return 0;
  const int64_t removed = bytes < size ? bytes : size;
  for (CHeapBlob* b : m_blocks) {
    std::memmove(b->m_pData, b->m_pData + removed, size_t(size - removed));
    BlobSetSize(*b, uint32_t(size - removed));
  }
  return removed;
}
