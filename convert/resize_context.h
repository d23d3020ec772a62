#pragma once
// The state the plane resize keeps between pictures: per lane the vertical
// weight tables of the last geometry, per context the lanes, work blocks
// and a slice pool. Locks are recursive and always taken through guards,
// so an allocation failure inside a build unwinds through them.
#include <atomic>
#include <cstdint>
#include <vector>

#include "convert/picture_placement.h"
#include "convert/plane_geometry.h"
#include "convert/plane_helper.h"
#include "convert/slice_pool.h"
#include "convert/video_image_resize.h"
#include "core/memory/blob_holder.h"
#include "platform/sync/critical_section.h"
#include "primitives/resize/resize_types.h"

// The vertical weights of one field: per target row, up to `taps` source
// rows with 8-bit weights that sum to 255.
struct WeightTable {
  int32_t rows = 0;  // target rows of the field, plus one
  int32_t taps = 0;
  std::vector<int32_t> tapCounts;
  std::vector<double> rowSums;
  std::vector<int32_t> integerSums;
  std::vector<int32_t> rowIndices;  // rows x taps; -1 ends a row during the build
  std::vector<double> realWeights;  // rows x taps
  std::vector<uint8_t> weights;     // rows x taps
};

void WeightTableFree(WeightTable* table);
// Frees, then sizes the real weights, row sums and row indices (zeroed).
// Throws std::bad_alloc when the memory cannot be had.
void WeightTableAllocate(WeightTable* table, int32_t rows, int32_t taps);
// The tap counts, integer sums and 8-bit weights from the real weights. A
// row without any positive weight takes its nearest row of the field (its
// first tap) with weight 255, so no target row copies an unrelated row.
void WeightTableQuantise(WeightTable* table);

struct ResizeWeightsCache {
  ResizeWeightsCache() = default;
  ~ResizeWeightsCache();
  ResizeWeightsCache(const ResizeWeightsCache&) = delete;
  ResizeWeightsCache& operator=(const ResizeWeightsCache&) = delete;

  WeightTable tables[2];  // 0: first field (or every row for kind 3); 1: second field
  CriticalSection lock;
  void* auxiliary[4] = {nullptr, nullptr, nullptr, nullptr};  // nothing fills them
  int32_t sourceRows = 0;                                     // key; 0 = none
  int32_t targetRows = 0;
  int32_t fieldKind = 0;
  double softness = 0.0;
};

// Empties the cache (key cleared, tables freed) under its lock.
void ResizeWeightsCacheReset(ResizeWeightsCache* cache);

// Builds the tables for (srcRows, dstRows, kind, taps, softness): S_FALSE
// when the key already matches, S_OK after a rebuild, E_INVALIDARG for a
// row count or tap count below 1 (cache unchanged). An allocation failure
// throws with the key left unset, so the next call rebuilds.
HRESULT BuildVerticalWeights(ResizeWeightsCache* cache, int32_t srcRows, int32_t dstRows, int32_t kind, int32_t taps,
                             double softness);

// One plane's resize state.
class ResizeLane {
 public:
  ResizeLane() = default;
  ~ResizeLane() { pool.Stop(INFINITE, false); }
  ResizeLane(const ResizeLane&) = delete;
  ResizeLane& operator=(const ResizeLane&) = delete;

  SlicePool pool;  // used only by field slicing
  ResizeWeightsCache cache;
  bool bFieldSlicing = false;  // nothing in the system sets it
  // The resize's work blocks, kept between pictures so that a picture does
  // not fault in fresh pages: one resize at a time takes them (set while
  // taken), a resize meanwhile on another thread makes its own.
  CHeapBlob blocks[3];
  std::atomic<bool> blocksTaken{false};
  // Frees the kept blocks unless a resize has them now.
  void FreeBlocks();
};

class ResizeContext {
 public:
  ResizeContext() { pool.SetOwnerContext(this); }
  ~ResizeContext();
  ResizeContext(const ResizeContext&) = delete;
  ResizeContext& operator=(const ResizeContext&) = delete;

  // Under the context lock: each lane's cache emptied and pool stopped, the
  // work blocks freed, then the context's own pool stopped.
  void Reset();
  ResizeLane& Lane(int32_t i) { return lanes[i]; }

  // A rectangle of source resized into a rectangle of target with its
  // layout changed on the way (RGB24, RGB32, ARGB32, YUY2, UYVY, HDYC, YVYU,
  // I420, YV12), under the context lock. Null rectangles: whole pictures.
  // S_FALSE when nothing lies inside; E_INVALIDARG for null pointers, a
  // bad rectangle or a layout without a route.
  HRESULT ConvertYuvLayouts(const uint8_t* source, uint8_t* target, const PlaneGeometry* sourceGeometry,
                            const PlaneGeometry* targetGeometry, bool interlaced, const PictureRect* sourceRect,
                            const PictureRect* targetRect, int32_t nMode, int32_t nFilterAmount, uint32_t nFieldFlags);
  // Three 8-bit planes resized on lanes 0, 1 and 2 in turn (chroma with
  // half the softness and no filter); the first failure.
  HRESULT ResizeLanePlanes(const uint8_t* const* sourcePlanes, uint8_t* const* targetPlanes,
                           const ImageSize* sourceSizes, const int32_t* sourceSteps, const ImageSize* targetSizes,
                           const int32_t* targetSteps, bool interlaced, const ResizeSettings* settings);
  // The same on the context's two workers (luma; both chroma planes); the
  // first failure of either worker.
  HRESULT ResizeLanePlanesPooled(const uint8_t* const* sourcePlanes, uint8_t* const* targetPlanes,
                                 const ImageSize* sourceSizes, const int32_t* sourceSteps, const ImageSize* targetSizes,
                                 const int32_t* targetSteps, bool interlaced, const ResizeSettings* settings);
  // Three planes end to end in work block blockIndex; steps are the widths.
  HRESULT AllocWorkPlanes(int32_t blockIndex, const ImageSize* sizes, uint8_t** planes, int32_t* steps);

  SlicePool pool;
  PlaneHelper rowHelper;  // the lower half of a 4:2:2 unpack or pack
  CHeapBlob workBlocks[3];
  ResizeLane lanes[3];  // 0 luma, 1 and 2 chroma
  CriticalSection lock;
  bool bPlaneSlicing = true;
};
