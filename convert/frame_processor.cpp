#include "convert/frame_processor.h"

#include <cstdint>

#include "platform/threads/wait.h"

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
