#pragma once
// The test-pattern device's frames: UYVY 75% colour bars with a marker that
// moves each frame and the frame counter as a block code in the top rows.
// They answer IKFrameObject only; the live source makes them local through
// the core module. Every row of a frame is one of two fixed rows of its
// geometry with the code and the marker drawn over it; the blocks of frames
// let go are used again by later frames.
#include <vector>

#include "core/media/core_module_interfaces.h"

// Block code: 32 blocks of 8 x 8 pixels across the top rows, bit i of the
// counter in block i, white for 1 and black for 0 (luma only).
inline constexpr int32_t kBlockCodeBits = 32;
inline constexpr int32_t kBlockSize = 8;

// Draws the whole pattern; an odd last pixel and the bytes past the pairs of
// a row are left as they are. Nothing is drawn into rows shorter than the
// picture's pairs.
void DrawTestPattern(BYTE* uyvy, int32_t width, int32_t height, int32_t rowBytes, uint32_t counter);
// Reads the counter back from the middle of each block.
inline uint32_t ReadBlockCode(const BYTE* uyvy, int32_t width, int32_t rowBytes) {
  uint32_t value = 0;
  for (int32_t bit = 0; bit < kBlockCodeBits && (bit + 1) * kBlockSize <= width; ++bit) {
    const int32_t x = bit * kBlockSize + kBlockSize / 2;
    const BYTE luma = uyvy[static_cast<ptrdiff_t>(kBlockSize / 2) * rowBytes + static_cast<ptrdiff_t>(x) * 2 + 1];
    if (luma > 128) value |= 1u << bit;
  }
  return value;
}

// A new frame object with one reference.
// Audio (interleaved samples of the format) is optional: no channels, no audio.
IKFrameObject* CreateTestPatternFrame(const K_VID_PROPS& format, const K_TIME& time, uint32_t counter,
                                      const K_AUD_PROPS& audioFormat, std::vector<int16_t> audio);
