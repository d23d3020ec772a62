#include "convert/frame_processor.h"

#include <cstdint>

#include "convert/conversion_matrix.h"
#include "convert/conversion_status.h"
#include "core/media/video_format.h"
#include "platform/threads/wait.h"

namespace {

// The pixel formats some conversion path reads and writes.
bool IsConvertedFourCC(eZTCC f) {
  switch (f) {
    case eZTCC_RGB8:
    case eZTCC_RGB24:
    case eZTCC_RGB32:
    case eZTCC_ARGB32:
    case eZTCC_YUY2:
    case eZTCC_UYVY:
    case eZTCC_HDYC:
    case eZTCC_YVYU:
    case eZTCC_I420:
    case eZTCC_YV12:
    case eZTCC_NV12:
    case eZTCC_v210:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool HasConversionRoad(eZTCC source, eZTCC target) {
  if (!IsConvertedFourCC(source) || !IsConvertedFourCC(target)) return false;
  return (source == eZTCC_RGB8) == (target == eZTCC_RGB8);
}

HRESULT CheckTargetBeforeMaking(const K_VID_PROPS* sourceProps, const K_VID_PROPS* targetProps) {
  if (!sourceProps || !targetProps) return E_POINTER;
  K_VID_PROPS s = *sourceProps, t = *targetProps;
  CompleteVideoProps(&s, false);
  CompleteVideoProps(&t, false);
  if (!HasConversionRoad(s.fccType, t.fccType)) return kNoConversionRouteHr;
  // The caller's own step is checked as the conversion checks it (at most
  // kMaxRowStep); FrameGeometryProcess keeps the target's bytes within 31 bits.
  return CheckPictureProps(targetProps);
}

FrameProcessor::FrameProcessor() {
  for (int32_t i = 0; i < 2; ++i) {
    m_lanes[i] = std::make_unique<FrameProcessorLane>();
    m_lanes[i]->workspace.SetGuardLock(m_fieldLocks[i].Get());
  }
}

FrameProcessor::~FrameProcessor() {
  Stop();
  m_jobTarget.Reset();
  m_jobSource.Reset();
  m_jobSourceChecked = nullptr;
  m_lanes[1].reset();
  m_lanes[0].reset();
}

void FrameProcessor::Stop() {
  CriticalSectionLock guard(m_lock);
  // The lane threads wait for work while this lock is held, so their stop
  // cannot hang; a thread is never killed.
  StopThread(&m_laneThreads[0], INFINITE, false, false);
  StopThread(&m_laneThreads[1], INFINITE, false, false);
  for (ScopedHandle& done : m_laneDone) done.Reset();
  for (int32_t i = 0; i < 2; ++i) {
    if (m_lanes[i]) m_lanes[i]->workspace.Reset();
  }
}
