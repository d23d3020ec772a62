#pragma once
// The live source's input queue: counted frame references, oldest first.
// The owner's queue lock guards every call.
#include <deque>

#include "core/media/core_module_interfaces.h"

class InputFrameQueue {
 public:
  InputFrameQueue() = default;
  ~InputFrameQueue() { FrameQueueTidy(); }
  InputFrameQueue(const InputFrameQueue&) = delete;
  InputFrameQueue& operator=(const InputFrameQueue&) = delete;

  // Appends a new reference to the frame (null is ignored).
  void FrameQueuePushBack(IZTFrame* frame) {
    if (!frame) return;
    frame->AddRef();
    m_frames.push_back(frame);
  }
  // Releases and removes the oldest frame; an empty queue stays as it is.
  void FrameQueuePopFront() {
    if (m_frames.empty()) return;
    IZTFrame* frame = m_frames.front();
    m_frames.pop_front();
    frame->Release();
  }
  // Releases every frame.
  void FrameQueueTidy() {
    while (!m_frames.empty()) FrameQueuePopFront();
  }
  IZTFrame* Front() const { return m_frames.empty() ? nullptr : m_frames.front(); }
  size_t Size() const { return m_frames.size(); }

 private:
  std::deque<IZTFrame*> m_frames;
};
