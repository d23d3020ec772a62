#pragma once
// The object through which a caller turns frames of one video format into
// frames of another: two lanes, each with its workspace, the lane threads
// and their done events, the frames of the conversion in progress and the
// locks. Lock order: the processor lock before a field lock.
//
// Includes inside convert/ run one way except in three places, kept because
// they are the pieces' own graph: a resize context owns the slice pool
// whose workers run that context's plane jobs and resize slices and the
// sliced conversions of its workspace (resize_context, slice_pool,
// sliced_conversion, video_image_resize, conversion_workspace); the
// conversion matrix names the v210 and two-step routines, which use the
// matrix's shared helpers; and the crop-and-rotate step of frame_geometry
// turns frames with frame_rotation, which checks its pictures with the
// geometry's frame checks.
#include <cstdint>
#include <memory>

#include "convert/conversion_workspace.h"
#include "core/props/props_node.h"
#include "core/media/core_module_interfaces.h"
#include "platform/threads/scoped_handle.h"
#include "platform/threads/worker_thread.h"
#include "platform/com/object_base.h"
#include "platform/sync/critical_section.h"

// Whether some conversion path turns pictures of the source pixel format
// into the target's: 8-bit palette RGB converts only into itself, and a
// format no path reads or writes converts into nothing.
bool HasConversionRoad(eZTCC source, eZTCC target);

// What a target frame's record must pass before its picture is made for a
// source of sourceProps: a road between the pixel formats (0x80040201, the
// conversion's own answer, otherwise) and the record checks of the
// conversion itself (CheckPictureProps: E_INVALIDARG).
HRESULT CheckTargetBeforeMaking(const K_VID_PROPS* sourceProps, const K_VID_PROPS* targetProps);

// A lane's own work; the frame converter keeps its rate timing itself.
class FrameProcessorLane {
 public:
  FrameProcessorLane() = default;
  ~FrameProcessorLane() = default;
  FrameProcessorLane(const FrameProcessorLane&) = delete;
  FrameProcessorLane& operator=(const FrameProcessorLane&) = delete;

  ConversionWorkspace workspace;
};

class FrameProcessor {
 public:
  FrameProcessor();
  // Stop, then the frames released (target first) and the lanes destroyed (lane 1 first).
  ~FrameProcessor();
  FrameProcessor(const FrameProcessor&) = delete;
  FrameProcessor& operator=(const FrameProcessor&) = delete;

  // Under the processor lock: both lane threads stopped (waiting without
  // limit: while the lock is held they are idle), the done events closed,
  // both workspaces reset under their field locks. Repeatable.
  void Stop();

  FrameProcessorLane& Lane(int32_t i) { return *m_lanes[i]; }
  CriticalSection& Lock() { return m_lock; }
  CriticalSection& FieldLock(int32_t i) { return m_fieldLocks[i]; }

  // From a source frame (and, for a weave, a second frame) to a new frame
  // of the target format, or to a clone when it already has it. field 0 or
  // 1 converts that field only; any other value the whole frame. options
  // may be null. The processor lock is held for the whole call.
  HRESULT FrameGeometryProcess(IKFrameService* service, IKFrameInternal* source, IKFrameInternal* secondSource,
                               const K_VID_PROPS* targetProps, int32_t field, IKFrameInternal** output,
                               XMLParse::XMLNodeImpl* options);
  // Waits for both lane threads and collects their results (lane 0 first).
  HRESULT WaitLaneResults(DWORD timeoutMs, IKFrameInternal** output);
  // Crop, quarter turn and weave of the source by the options.
  HRESULT ApplyCropRotate(IKFrameService* service, IKFrameInternal* source, IKFrameInternal* secondSource,
                          const K_VID_PROPS* targetProps, IKFrameInternal** output, XMLParse::XMLNodeImpl* options);
  // One lane's conversion of jobSource into jobTarget: field 0 or 1 (time
  // order) or the whole picture; perField on a lane thread.
  HRESULT FrameProcessorLaneWork(int32_t field, bool perField, int32_t quality);
  // The lane work on pictures given by address and record (the records
  // describe the pictures as stored; the lane work rewrites its copies).
  HRESULT LaneWorkOnPictures(uint8_t* source, K_VID_PROPS sourceProps, uint8_t* target, K_VID_PROPS targetProps,
                             int32_t field, bool perField, int32_t quality);
  // The conversion step of FrameGeometryProcess into a picture the caller
  // already has, from a source already cropped and turned: the same lane
  // work, field by field where FrameGeometryProcess gives each lane thread
  // a field (here one after the other on the caller's thread, under both
  // field locks), and the same one-row move of the field order. A record
  // FrameGeometryProcess would share the picture of is converted as well.
  HRESULT ConvertPreparedPicture(const uint8_t* source, const K_VID_PROPS& sourceProps, uint8_t* target,
                                 const K_VID_PROPS& targetProps, int32_t field, int32_t quality);
  // Starts lane thread lane (an earlier one is stopped first).
  HRESULT StartConvertThread(int32_t lane);
  DWORD ConvertThreadLoop(WorkerThread* record, int32_t lane);

  // The lanes are destroyed in reverse order, so they live in their own blocks.
  std::unique_ptr<FrameProcessorLane> m_lanes[2];
  WorkerThread m_laneThreads[2];
  ComPtr<IKFrameInternal> m_jobSource;
  ComPtr<IKFrameInternal> m_jobTarget;
  // The record and picture a job's source was checked with, for the frame
  // they were read from: every lane converts from them, never from a
  // record read again (a host may relabel the frame while it converts).
  IKFrameInternal* m_jobSourceChecked = nullptr;
  K_VID_PROPS m_jobSourceProps{};
  int64_t m_jobSourcePicture = 0;
  int32_t m_nQuality = 0;
  ScopedHandle m_laneDone[2];
  HRESULT m_laneResult[2] = {S_OK, S_OK};

  // What a lane thread's procedure is started with.
  struct LaneThreadStart {
    FrameProcessor* owner;
    int32_t lane;
  };

 private:
  LaneThreadStart m_laneStart[2] = {{this, 0}, {this, 1}};
  CriticalSection m_lock;
  CriticalSection m_fieldLocks[2];
};
