#pragma once
// The scratch state of the picture conversion: work blocks, resize
// contexts and the slice pool of the sliced pixel-format conversion. Each
// frame-processor lane owns one; the lane's field lock, when set, guards
// every conversion on it.
#include <cstdint>

#include "convert/plane_helper.h"
#include "convert/resize_context.h"
#include "convert/slice_pool.h"
#include "core/media/media_records.h"
#include "core/memory/blob_holder.h"
#include "platform/sync/critical_section.h"

class ConversionWorkspace {
 public:
  ConversionWorkspace() = default;
  // Stops the pool without limit; contexts (last first) and blocks go with it.
  ~ConversionWorkspace();
  ConversionWorkspace(const ConversionWorkspace&) = delete;
  ConversionWorkspace& operator=(const ConversionWorkspace&) = delete;

  // Pool stopped, blocks freed, contexts reset; the workspace stays usable.
  void Reset();

  // Equal-size format change through the matrix, in row slices on the pool
  // when the formats really differ and no field order turns.
  HRESULT ConvertPixelFormatSliced(const uint8_t* source, uint8_t* target, const K_VID_PROPS* sourceProps,
                                   const K_VID_PROPS* targetProps);
  // The general path for any supported pair at any size.
  HRESULT ConvertByFactor(const uint8_t* source, uint8_t* target, uint8_t* firstFieldTarget, uint8_t* secondFieldTarget,
                          const K_VID_PROPS* sourceProps, const K_VID_PROPS* targetProps, int32_t quality);

  // The placed path: the picture placed in the target, an equal-size
  // change through the sliced conversion, else each given target (whole,
  // first field, second field) scaled field by field through the layout
  // conversion of the context of its field mode. E_POINTER for a null
  // source, props or all targets; E_INVALIDARG for a record it cannot
  // express; else the first failing conversion.
  HRESULT ConvertPictureEx(const uint8_t* source, uint8_t* target, uint8_t* firstFieldTarget,
                           uint8_t* secondFieldTarget, const K_VID_PROPS* sourceProps, const K_VID_PROPS* targetProps,
                           int32_t quality);

  // The one entry of a picture conversion: 3-D views, NTSC bottom
  // alignment and the quality mapping, then the conversion path. Always
  // entered through ConvertPictureGuarded. view -1 both views, 0 the first,
  // above 0 the second.
  HRESULT ConvertPicture(const uint8_t* source, uint8_t* target, uint8_t* firstFieldTarget, uint8_t* secondFieldTarget,
                         const K_VID_PROPS* sourceProps, const K_VID_PROPS* targetProps, int32_t quality, int32_t view);
  // ConvertPicture with whatever it throws turned into a result.
  HRESULT ConvertPictureGuarded(const uint8_t* source, uint8_t* target, uint8_t* firstFieldTarget,
                                uint8_t* secondFieldTarget, const K_VID_PROPS* sourceProps,
                                const K_VID_PROPS* targetProps, int32_t quality, int32_t view);

  // The lock every conversion on this workspace takes (a lane's field lock); null for none.
  void SetGuardLock(CRITICAL_SECTION* lock) { m_pGuard = lock; }
  CRITICAL_SECTION* GuardLock() const { return m_pGuard; }

  CHeapBlob workBuffers[5];
  // One field of a 4:2:0 source copied out by the lane work, which then
  // converts it on this workspace; kept from frame to frame like the work
  // buffers, and apart from them because the conversion uses all five.
  CHeapBlob fieldCopy;
  // One field of a 4:2:0 target, converted here before its rows go to the
  // target's field rows.
  CHeapBlob fieldTarget;
  ResizeContext resizeContexts[4];
  SlicePool m_slicePool;
  PlaneHelper planeHelper;  // resizes a luma plane beside the chroma planes

 private:
  CRITICAL_SECTION* m_pGuard = nullptr;
};

// Enters a workspace's guard lock, when it has one, for a scope.
class WorkspaceGuard {
 public:
  explicit WorkspaceGuard(ConversionWorkspace& workspace) : m_pLock(workspace.GuardLock()) {
    if (m_pLock) EnterCriticalSection(m_pLock);
  }
  ~WorkspaceGuard() {
    if (m_pLock) LeaveCriticalSection(m_pLock);
  }
  WorkspaceGuard(const WorkspaceGuard&) = delete;
  WorkspaceGuard& operator=(const WorkspaceGuard&) = delete;

 private:
  CRITICAL_SECTION* m_pLock;
};
