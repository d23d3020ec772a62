#include "core/memory/blob_holder.h"

#include <cstdlib>
#include <cstring>
#include <new>

uint8_t* CHeapAlloc::Allocate(uint32_t n) {
  // Sized in 64 bits so that no request wraps.
  const size_t bytes = (static_cast<size_t>(n) + 31) & ~static_cast<size_t>(7);
  auto* start = static_cast<uint8_t*>(std::malloc(bytes));
  if (!start) return nullptr;
  auto* data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(start) + 17) & ~static_cast<uintptr_t>(15));
  data[-1] = static_cast<uint8_t>(data - start);
  return data;
}

void CHeapAlloc::Free(uint8_t* data) {
  if (data) std::free(data - data[-1]);
}

uint8_t* CNewAlloc::Allocate(uint32_t n) { return new (std::nothrow) uint8_t[n]; }

void CNewAlloc::Free(uint8_t* data) { delete[] data; }

namespace {

template <class Alloc>
void Free(CBLOBHolder<Alloc>& b) {
  Alloc::Free(b.m_pData);
  b.m_pData = nullptr;
  b.m_cbSize = b.m_cbCapacity = 0;
}

template <class Alloc>
HRESULT Reserve(CBLOBHolder<Alloc>& b, uint32_t n) {
  b.m_cbSize = n;
  if (n <= b.m_cbCapacity) return S_FALSE;
  Alloc::Free(b.m_pData);
  b.m_pData = Alloc::Allocate(n);
  if (!b.m_pData) {
    b.m_cbSize = b.m_cbCapacity = 0;
    return E_OUTOFMEMORY;
  }
  b.m_cbCapacity = n;
  return S_OK;
}

template <class Alloc>
HRESULT Resize(CBLOBHolder<Alloc>& b, uint32_t n) {
  if (n <= b.m_cbCapacity) {
    b.m_cbSize = n;
    return S_FALSE;
  }
  uint8_t* data = Alloc::Allocate(n);
  if (!data) {
    Free(b);
    return E_OUTOFMEMORY;
  }
  if (b.m_cbSize) std::memcpy(data, b.m_pData, b.m_cbSize);
  Alloc::Free(b.m_pData);
  b.m_pData = data;
  b.m_cbCapacity = b.m_cbSize = n;
  return S_OK;
}

template <class Alloc>
HRESULT SetSize(CBLOBHolder<Alloc>& b, uint32_t n) {
  if (n > b.m_cbCapacity) return E_INVALIDARG;
  b.m_cbSize = n;
  return S_OK;
}

template <class Alloc>
uint8_t* GetData(CBLOBHolder<Alloc>& b, uint32_t offset) {
  return offset < b.m_cbCapacity ? b.m_pData + offset : nullptr;
}

template <class Alloc>
CBLOBHolder<Alloc>& Fill(CBLOBHolder<Alloc>& b, uint8_t fill, uint32_t offset, int32_t count) {
  if (offset > b.m_cbSize) offset = b.m_cbSize;
  const uint32_t room = b.m_cbSize - offset;
  const uint32_t n = count < 0 || static_cast<uint32_t>(count) > room ? room : static_cast<uint32_t>(count);
  if (n) std::memset(b.m_pData + offset, fill, n);
  return b;
}

template <class Alloc>
CBLOBHolder<Alloc>& CopyIn(CBLOBHolder<Alloc>& b, const void* source, uint32_t count, uint32_t offset) {
  // Checked here instead of trusting callers to keep offset within the size.
  if (!source || !b.m_pData || offset >= b.m_cbSize) return b;
  const uint32_t room = b.m_cbSize - offset;
  const uint32_t n = count < room ? count : room;
  if (n) std::memmove(b.m_pData + offset, source, n);
  return b;
}

}  // namespace

void HeapBlobFree(CHeapBlob& blob) { Free(blob); }
void NewBlobFree(CNewBlob& blob) { Free(blob); }
HRESULT HeapBlobAlloc(CHeapBlob& blob, uint32_t n) { return Reserve(blob, n); }
HRESULT NewBlobReserve(CNewBlob& blob, uint32_t n) { return Reserve(blob, n); }
HRESULT HeapBlobResize(CHeapBlob& blob, uint32_t n) { return Resize(blob, n); }
HRESULT NewBlobResize(CNewBlob& blob, uint32_t n) { return Resize(blob, n); }

HRESULT BlobResize(CHeapBlob& blob, uint32_t n, bool bFill, uint8_t fill, int32_t used) {
  const HRESULT hr = Reserve(blob, n);
  if (FAILED(hr)) return hr;
  if (bFill && blob.m_cbSize) std::memset(blob.m_pData, fill, blob.m_cbSize);
  if (used >= 0 && static_cast<uint32_t>(used) <= blob.m_cbCapacity) blob.m_cbSize = static_cast<uint32_t>(used);
  return hr;
}

HRESULT BlobSetSize(CHeapBlob& blob, uint32_t n) { return SetSize(blob, n); }
HRESULT BlobSetSize(CNewBlob& blob, uint32_t n) { return SetSize(blob, n); }
uint8_t* BlobGetData(CHeapBlob& blob, uint32_t offset) { return GetData(blob, offset); }
uint8_t* BlobGetData(CNewBlob& blob, uint32_t offset) { return GetData(blob, offset); }
CHeapBlob& BlobFill(CHeapBlob& blob, uint8_t fill, uint32_t offset, int32_t count) {
  return Fill(blob, fill, offset, count);
}
CNewBlob& BlobFill(CNewBlob& blob, uint8_t fill, uint32_t offset, int32_t count) {
  return Fill(blob, fill, offset, count);
}
CHeapBlob& BlobCopyIn(CHeapBlob& blob, const void* source, uint32_t count, uint32_t offset) {
  return CopyIn(blob, source, count, offset);
}
CNewBlob& BlobCopyIn(CNewBlob& blob, const void* source, uint32_t count, uint32_t offset) {
  return CopyIn(blob, source, count, offset);
}

uint8_t* HeapAllocAligned(uint32_t* capacity) {
  if (!capacity) return nullptr;
  uint8_t* data = CHeapAlloc::Allocate(*capacity);
  if (!data) *capacity = 0;
  return data;
}

HRESULT HeapBlobCreate(CHeapBlob** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CHeapBlob();
  if (!*out) return E_OUTOFMEMORY;
  (*out)->AddRef();
  return S_OK;
}
