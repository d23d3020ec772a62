#pragma once
// Growable byte blocks, reference counted or used as plain members. Two
// allocation policies share one layout: CHeapAlloc gives 16-byte aligned
// blocks from the heap (pictures, samples, work areas), CNewAlloc plain
// blocks from the free store. Invariant: m_cbSize <= m_cbCapacity. A failed
// allocation leaves the holder empty and reports E_OUTOFMEMORY. Contents
// and sizes have no lock: the owner guards them.
#include <cstddef>

#include "core/memory/auto_obj_base.h"

struct CHeapAlloc {
  // n usable bytes at a 16-byte boundary, with the distance to the heap
  // block's start (2 to 17) in the byte just before; null on failure.
  static uint8_t* Allocate(uint32_t n);
  static void Free(uint8_t* data);
};

struct CNewAlloc {
  static uint8_t* Allocate(uint32_t n);
  static void Free(uint8_t* data);
};

template <class Alloc>
class CBLOBHolder : public AutoObjBase<CBLOBHolder<Alloc>> {
 public:
  CBLOBHolder() = default;                           // empty: BlobHolderInit
  ~CBLOBHolder() override { Alloc::Free(m_pData); }  // BlobHolderDestroy / NewBlobHolderDestroy
  CBLOBHolder(const CBLOBHolder&) = delete;
  CBLOBHolder& operator=(const CBLOBHolder&) = delete;

  uint32_t m_cbSize = 0;       // bytes in use
  uint8_t* m_pData = nullptr;  // the block, or null
  uint32_t m_cbCapacity = 0;   // bytes the block holds; 0 without a block
};

using CHeapBlob = CBLOBHolder<CHeapAlloc>;
using CNewBlob = CBLOBHolder<CNewAlloc>;

// Frees the block; all three fields become 0.
void HeapBlobFree(CHeapBlob& blob);
void NewBlobFree(CNewBlob& blob);

// Sets the size to n; when the block is too small it is replaced by one of
// n bytes (contents not kept): S_OK; S_FALSE when the block was kept.
HRESULT HeapBlobAlloc(CHeapBlob& blob, uint32_t n);
HRESULT NewBlobReserve(CNewBlob& blob, uint32_t n);

// The same, keeping the bytes in use when the block grows; a failed
// growth frees the old block too.
HRESULT HeapBlobResize(CHeapBlob& blob, uint32_t n);
HRESULT NewBlobResize(CNewBlob& blob, uint32_t n);

// Reserves n, with bFill sets those n bytes to fill, then takes used as the
// size when it lies within 0..capacity. Returns the reserve's result.
HRESULT BlobResize(CHeapBlob& blob, uint32_t n, bool bFill, uint8_t fill, int32_t used);

// E_INVALIDARG (nothing changed) when n exceeds the capacity.
HRESULT BlobSetSize(CHeapBlob& blob, uint32_t n);
HRESULT BlobSetSize(CNewBlob& blob, uint32_t n);

// m_pData + offset when offset is below the capacity, else null.
uint8_t* BlobGetData(CHeapBlob& blob, uint32_t offset);
uint8_t* BlobGetData(CNewBlob& blob, uint32_t offset);

// Sets count bytes from offset (both clipped to the size; a negative count
// runs to the end of the size).
CHeapBlob& BlobFill(CHeapBlob& blob, uint8_t fill, uint32_t offset, int32_t count);
CNewBlob& BlobFill(CNewBlob& blob, uint8_t fill, uint32_t offset, int32_t count);

// Copies min(count, size - offset) bytes from source to offset; an offset
// past the size or a null source copies nothing.
CHeapBlob& BlobCopyIn(CHeapBlob& blob, const void* source, uint32_t count, uint32_t offset);
CNewBlob& BlobCopyIn(CNewBlob& blob, const void* source, uint32_t count, uint32_t offset);

// A block of *capacity bytes in the heap layout; null (and *capacity 0) on
// failure. Free it with CHeapAlloc::Free.
uint8_t* HeapAllocAligned(uint32_t* capacity);

// A new empty counted heap blob with one reference taken for the caller.
HRESULT HeapBlobCreate(CHeapBlob** out);
