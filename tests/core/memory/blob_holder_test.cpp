/*
 * Runs one set of checks over two blob kinds by overloading Reserve, Grow and Release, so a typed
 * test body reaches the right free functions through its argument type. The typed tests follow
 * size, capacity and data pointer through reserve, resize, fill and copy. The plain tests use the
 * heap kind alone, for resize with fill, block alignment and reference counting. Blobs made by
 * HeapBlobCreate start with one reference and are given up through Release.
 */
#include "core/memory/blob_holder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

template <class Blob>
class BlobHolderTest : public ::testing::Test {};
using BlobKinds = ::testing::Types<CHeapBlob, CNewBlob>;
TYPED_TEST_SUITE(BlobHolderTest, BlobKinds);

// Overload resolution on the blob type picks the function, so a kind added to BlobKinds needs its
// own Reserve, Grow and Release.
HRESULT Reserve(CHeapBlob& b, uint32_t n) { return HeapBlobAlloc(b, n); }
HRESULT Reserve(CNewBlob& b, uint32_t n) { return NewBlobReserve(b, n); }
HRESULT Grow(CHeapBlob& b, uint32_t n) { return HeapBlobResize(b, n); }
HRESULT Grow(CNewBlob& b, uint32_t n) { return NewBlobResize(b, n); }
void Release(CHeapBlob& b) { HeapBlobFree(b); }
void Release(CNewBlob& b) { NewBlobFree(b); }

TYPED_TEST(BlobHolderTest, ReserveKeepsALargeEnoughBlock) {
  TypeParam b;
  EXPECT_EQ(b.m_cbSize, 0u);
  EXPECT_EQ(b.m_pData, nullptr);
  EXPECT_EQ(b.m_cbCapacity, 0u);
  ASSERT_EQ(Reserve(b, 100), S_OK);
  std::memset(b.m_pData, 0x5A, 100);
  uint8_t* block = b.m_pData;
  // A request that fits is answered S_FALSE and changes only the size: 40 of 100 keeps the block,
  // the capacity and even byte 99.
  EXPECT_EQ(Reserve(b, 40), S_FALSE);
  EXPECT_EQ(b.m_pData, block);
  EXPECT_EQ(b.m_cbSize, 40u);
  EXPECT_EQ(b.m_cbCapacity, 100u);
  EXPECT_EQ(b.m_pData[99], 0x5A);
  EXPECT_EQ(Reserve(b, 0), S_FALSE);
  Release(b);
  EXPECT_EQ(b.m_pData, nullptr);
  EXPECT_EQ(b.m_cbSize + b.m_cbCapacity, 0u);
}

TYPED_TEST(BlobHolderTest, ResizeKeepsContents) {
  TypeParam b;
  ASSERT_EQ(Reserve(b, 100), S_OK);
  // Each byte holds its own index, so lost or shifted bytes show up after the block grows.
  for (uint32_t i = 0; i < 100; ++i) b.m_pData[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(Grow(b, 200), S_OK);
  EXPECT_EQ(b.m_cbSize, 200u);
  EXPECT_EQ(b.m_cbCapacity, 200u);
  for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(b.m_pData[i], i);
  EXPECT_EQ(Grow(b, 50), S_FALSE);
  EXPECT_EQ(b.m_cbSize, 50u);
  EXPECT_EQ(b.m_cbCapacity, 200u);
}

TYPED_TEST(BlobHolderTest, SizeDataAndFill) {
  TypeParam b;
  ASSERT_EQ(Reserve(b, 64), S_OK);
  ASSERT_EQ(BlobSetSize(b, 16), S_OK);
  // The limit is the capacity of 64, not the used size, and a refused call leaves the size at 16.
  EXPECT_EQ(BlobSetSize(b, 65), E_INVALIDARG);
  EXPECT_EQ(b.m_cbSize, 16u);
  EXPECT_EQ(BlobGetData(b, 0), b.m_pData);
  EXPECT_EQ(BlobGetData(b, 40), b.m_pData + 40) << "between size and capacity";
  EXPECT_EQ(BlobGetData(b, 63), b.m_pData + 63);
  EXPECT_EQ(BlobGetData(b, 64), nullptr);
  std::memset(b.m_pData, 0, 64);

  // The used size is 16 of 64 here. A count of -1 runs to the used size, so {4, -1} fills 4 to 15,
  // and {10, 100} is cut to 6 bytes. Offset 20 lies inside the capacity but past the size, so
  // nothing is written.
  const struct {
    uint32_t offset;
    int32_t count;
    uint32_t first, end;  // bytes [first, end) become 0xEE
  } rows[] = {{4, -1, 4, 16}, {0, 3, 0, 3}, {10, 100, 10, 16}, {20, 5, 0, 0}, {16, -1, 0, 0}, {2, 0, 0, 0}};
  for (const auto& r : rows) {
    std::memset(b.m_pData, 0, 64);
    EXPECT_EQ(&BlobFill(b, 0xEE, r.offset, r.count), &b);
    // The whole capacity is scanned, so a write between size and capacity is caught too.
    for (uint32_t i = 0; i < 64; ++i) {
      ASSERT_EQ(b.m_pData[i], i >= r.first && i < r.end ? 0xEE : 0) << r.offset << " " << r.count << " @" << i;
    }
  }
}

// Offsets and counts are checked: nothing is written outside the used size.
TYPED_TEST(BlobHolderTest, CopyInStaysInsideTheSize) {
  TypeParam b;
  ASSERT_EQ(Reserve(b, 32), S_OK);
  ASSERT_EQ(BlobSetSize(b, 8), S_OK);
  const std::vector<uint8_t> src(64, 0xAB);
  // In the last row count plus offset wraps to 0 in 32 bits, so a check on that sum would let it
  // through. The expected result is 7 bytes, from 1 up to the size of 8, which also keeps the read
  // inside the 64 source bytes.
  const struct {
    uint32_t count, offset;
    uint32_t first, end;
  } rows[] = {{4, 2, 2, 6}, {100, 5, 5, 8}, {8, 8, 0, 0}, {8, 0xFFFFFFF0u, 0, 0}, {0xFFFFFFFFu, 1, 1, 8}};
  for (const auto& r : rows) {
    std::memset(b.m_pData, 0, 32);
    EXPECT_EQ(&BlobCopyIn(b, src.data(), r.count, r.offset), &b);
    for (uint32_t i = 0; i < 32; ++i) {
      ASSERT_EQ(b.m_pData[i], i >= r.first && i < r.end ? 0xAB : 0) << r.count << " " << r.offset << " @" << i;
    }
  }
  // Byte 0 is still zero at this point because the last row wrote from offset 1 on.
  BlobCopyIn(b, nullptr, 4, 0);
  EXPECT_EQ(b.m_pData[0], 0);
  TypeParam empty;
  BlobCopyIn(empty, src.data(), 4, 0);
  EXPECT_EQ(empty.m_pData, nullptr);
}

TEST(BlobHolder, BlobResizeFillsThenTakesTheUsedSize) {
  CHeapBlob b;
  ASSERT_EQ(BlobResize(b, 10, true, 0x11, -1), S_OK);
  EXPECT_EQ(b.m_cbSize, 10u);
  for (uint32_t i = 0; i < 10; ++i) ASSERT_EQ(b.m_pData[i], 0x11);
  // The fill covers the 6 requested bytes before the size drops to 4, so byte 5 is 0x22 and byte 6
  // keeps 0x11.
  EXPECT_EQ(BlobResize(b, 6, true, 0x22, 4), S_FALSE);
  EXPECT_EQ(b.m_cbSize, 4u);
  EXPECT_EQ(b.m_pData[5], 0x22);
  EXPECT_EQ(b.m_pData[6], 0x11);
  EXPECT_EQ(BlobResize(b, 8, false, 0, 11), S_FALSE);
  EXPECT_EQ(b.m_cbSize, 8u) << "a used size beyond the capacity is ignored";
  EXPECT_EQ(BlobResize(b, 8, false, 0, 10), S_FALSE);
  EXPECT_EQ(b.m_cbSize, 10u) << "up to the capacity is taken";
}

TEST(BlobHolder, HeapBlocksAreAlignedWithTheirDistanceByte) {
  std::vector<CHeapBlob*> blobs;
  // A step of 7 takes the sizes through every remainder modulo 16.
  for (uint32_t n = 1; n < 300; n += 7) {
    CHeapBlob* b = nullptr;
    ASSERT_EQ(HeapBlobCreate(&b), S_OK);
    ASSERT_EQ(HeapBlobAlloc(*b, n), S_OK);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b->m_pData) % 16, 0u);
    EXPECT_GE(b->m_pData[-1], 2);
    EXPECT_LE(b->m_pData[-1], 17);
    std::memset(b->m_pData, 0xCD, n);
    blobs.push_back(b);
  }
  for (CHeapBlob* b : blobs) EXPECT_EQ(b->Release(), 0u);
  uint32_t capacity = 48;
  uint8_t* p = HeapAllocAligned(&capacity);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  EXPECT_EQ(capacity, 48u);
  CHeapAlloc::Free(p);
  EXPECT_EQ(HeapBlobCreate(nullptr), E_POINTER);
}

// Differs from IID_IUnknown in the first field only, so a comparison has to include that field.
constexpr IID kOther = {0x12345678, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

TEST(AutoObjBase, CountsAndAnswersOnlyIUnknown) {
  CHeapBlob* b = nullptr;
  ASSERT_EQ(HeapBlobCreate(&b), S_OK);
  EXPECT_EQ(b->RefCount(), 1);
  // A non-null marker tells an untouched out pointer from one set to null.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(b->QueryInterface(kOther, &p), E_NOINTERFACE);
  EXPECT_EQ(p, reinterpret_cast<void*>(1)) << "out left untouched";
  EXPECT_EQ(b->RefCount(), 1);
  EXPECT_EQ(b->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  ASSERT_EQ(b->QueryInterface(IID_IUnknown, &p), S_OK);
  EXPECT_EQ(p, static_cast<IUnknown*>(b));
  // A successful query adds a reference that its caller must release, so the count runs 1, 2, 3
  // and back to 0.
  EXPECT_EQ(b->RefCount(), 2);
  EXPECT_EQ(b->AddRef(), 3u);
  EXPECT_EQ(b->Release(), 2u);
  EXPECT_EQ(static_cast<IUnknown*>(p)->Release(), 1u);
  EXPECT_EQ(b->Release(), 0u);
}

}  // namespace
