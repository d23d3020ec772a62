#pragma once
// Picture memory kept for reuse: a steady stream of frames of one size takes
// the blocks the frames before it freed, so it pays neither the allocator
// nor first-touch page faults. Blocks are 32-byte aligned. What is kept is
// bounded in count and bytes, and a block that is not taken again within a
// while is freed, so memory returns when sizes change or the stream stops.
#include <cstddef>
#include <cstdint>

namespace zt_core_module {

// Blocks smaller than this come from the allocator as they are.
inline constexpr size_t kPooledPictureMin = size_t{64} << 10;
// At most this many blocks, of at most these bytes, are kept; at most
// kPooledPerSize of any one size.
inline constexpr size_t kPooledPictureCount = 16;
inline constexpr size_t kPooledPictureBytes = size_t{96} << 20;
inline constexpr size_t kPooledPerSize = 6;
// A kept block is freed once this many takes have passed without it.
inline constexpr uint64_t kPooledPictureAge = 256;

// A block of `bytes` (a multiple of 32), 32-byte aligned: one an earlier
// picture freed when there is one, its bytes as that picture left them.
// Null when memory runs out.
uint8_t* TakePictureBlock(size_t bytes);
// Gives a block of TakePictureBlock back (null: nothing).
void GivePictureBlock(uint8_t* block, size_t bytes);
// What is kept now.
void PooledPictureCounts(int64_t* blocks, int64_t* bytes);
// Frees every kept block.
void TrimPicturePool();

}  // namespace zt_core_module
