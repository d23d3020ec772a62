#pragma once
// Resize of one plane of 1-, 3- or 4-byte samples: a field-aware vertical
// pass with cached 8-bit weights, a horizontal pass through the resize
// primitives and an optional 3 x 3 sharpen or blur. A plane for which no
// stage applies is copied.
#include <cstdint>

#include "convert/plane_geometry.h"
#include "platform/base/hresult.h"

class PlaneHelper;
class ResizeLane;
struct ResizeWeightsCache;

struct ResizeSettings {
  int32_t nMode;          // interpolation mode of the horizontal pass; 8 super-samples
  double dblSoftness;     // vertical Gaussian width; negative nearest row, 0 a two-row tent
  uint32_t nFieldFlags;   // bits 0-1 field kind, 16 field swap, 32 shift down, 64 shift up
  int32_t nFilterAmount;  // sharpen (> 0) or blur (< 0), clamped to -50..50
};

inline constexpr uint32_t kFieldKindMask = 3;
inline constexpr uint32_t kFieldSwap = 16;
inline constexpr uint32_t kFieldShiftDown = 32;
inline constexpr uint32_t kFieldShiftUp = 64;

// The guarded entry every caller uses: exceptions become E_OUTOFMEMORY
// (allocation) or 0x80070428.
HRESULT ResizeVideoImageGuarded(ResizeLane* lane, const uint8_t* src, uint8_t* dst, const PlaneGeometry* srcGeometry,
                                const PlaneGeometry* dstGeometry, bool interlaced, const ResizeSettings* settings,
                                PlaneHelper* helper = nullptr);
// E_POINTER for null arguments; E_INVALIDARG for different or non-RGB
// FourCCs and for sizes below one row or pixel; failures of the
// primitives as HRESULTs. With a helper (idle, not used by another thread
// meanwhile) the vertical pass and the horizontal pass each give the lower
// half of their rows to it: the bytes of one pass.
HRESULT ResizeVideoImage(ResizeLane* lane, const uint8_t* src, uint8_t* dst, const PlaneGeometry* srcGeometry,
                         const PlaneGeometry* dstGeometry, bool interlaced, const ResizeSettings* settings,
                         PlaneHelper* helper = nullptr);

// The vertical pass. A negative row count walks that side from its last
// stored row. E_INVALIDARG (nothing written) for a row count of 0.
HRESULT ResizeVertical(ResizeWeightsCache* cache, const uint8_t* src, uint8_t* dst, int32_t srcRows, int32_t dstRows,
                       int32_t rowBytes, int32_t srcStep, int32_t dstStep, double softness, uint32_t fieldFlags);

// One target row from n source rows (srcBase + rowIndices[i] x srcStep):
// n <= 1 copies; otherwise every byte is the weighted sum S of its source
// bytes divided by 255 and rounded to nearest, min(255, (S + 127) / 255),
// the weights of a row summing to 255.
void BlendRows(int32_t n, uint8_t* dstRow, const uint8_t* srcBase, const int32_t* rowIndices, int32_t rowBytes,
               const uint8_t* weights, int32_t srcStep);
void BlendRows2(uint8_t* dstRow, const uint8_t* row0, const uint8_t* row1, int32_t rowBytes, uint8_t w0, uint8_t w1);
void BlendRows3(uint8_t* dstRow, const uint8_t* row0, const uint8_t* row1, const uint8_t* row2, int32_t rowBytes,
                uint8_t w0, uint8_t w1, uint8_t w2);
