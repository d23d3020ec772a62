#pragma once
// The state one named line of the frame converter keeps between calls: its
// audio, the rate-conversion timing, the queues of outputs still to be
// produced, the last output picture, the ancillary data waiting to be
// passed on and the previous input. Lock order: the line lock, then the
// frame processor's lock, then the side-data queue's lock.
#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <utility>

#include "audio/audio_calc.h"
#include "audio/audio_line.h"
#include "convert/frame_processor.h"
#include "core/media/core_module_interfaces.h"
#include "core/memory/auto_obj_base.h"
#include "platform/com/bstr.h"
#include "platform/com/object_base.h"
#include "platform/sync/critical_section.h"

// Entry kinds.
inline constexpr int32_t kEntryWhole = 2;
inline constexpr int32_t kEntryFirstField = 0;
inline constexpr int32_t kEntrySecondField = 1;
inline constexpr int32_t kEntrySecondFieldNext = -2;  // second field from the next input
inline constexpr int32_t kEntryLateField = -1;

// Copying adds a reference to each frame held; Clear releases them.
struct ConverterQueueEntry {
  int32_t nKind = 0;
  K_VID_PROPS vidProps{};
  K_TIME tmSource{};
  K_TIME tmOutput{};
  ComPtr<IKFrameInternal> pFrame;
  ComPtr<IKFrameInternal> pFrame2;

  void Clear() { *this = ConverterQueueEntry(); }
};

// The captions key of a frame without a 'C608' item of at least 4 bytes.
inline constexpr uint32_t kNoCaptionKey = 0x80808080u;
inline constexpr uint32_t kFourCC_C608 = 0x38303643u;

// Props-only clones of inputs carrying data items, passed on one per output.
class SideDataQueue {
 public:
  SideDataQueue() = default;
  ~SideDataQueue() { Clear(); }
  SideDataQueue(const SideDataQueue&) = delete;
  SideDataQueue& operator=(const SideDataQueue&) = delete;

  // Queues a props-only clone of frame within the limits; the count after
  // the decision, 0 for a frame without data items.
  int32_t Push(IKFrameInternal* frame, int32_t limit);
  // Copies the oldest clone's data onto frame (nothing queued: the frame's
  // data are cleared by the copy of null); true when a clone was taken.
  bool Apply(IKFrameInternal* frame, bool remove);
  void Clear();
  int32_t Count();
  // Decision of Push on a key alone (the clone is given).
  int32_t PushClone(ComPtr<IKFrameInternal> clone, uint32_t key, int32_t limit);

 private:
  CriticalSection m_cs;
  std::deque<std::pair<ComPtr<IKFrameInternal>, uint32_t>> m_queue;
};

// The previous input and the settings it was converted with.
struct RepeatDetector {
  RepeatDetector() = default;
  ~RepeatDetector() { Clear(); }
  RepeatDetector(const RepeatDetector&) = delete;
  RepeatDetector& operator=(const RepeatDetector&) = delete;
  void Clear();

  ComPtr<IKFrameInternal> frame;
  K_VID_PROPS target{};
  BSTR rotate = nullptr;
  BSTR crop = nullptr;
  BSTR mirror = nullptr;
};

class KConverterRC_AV;

// The rate conversion's timing of a line, guarded by the lock of the line's
// frame processor. It starts reset; whoever resets it also empties the
// line's rate queue.
struct LineRateTiming {
  LineRateTiming() { ResetTiming(); }

  // No time (INT64_MIN) for both times, pass-through off, grid position and
  // output rate 0.0, speed 1.0, phase 0.
  void ResetTiming() {
    rtBase = std::numeric_limits<int64_t>::min();
    rtLastEnd = std::numeric_limits<int64_t>::min();
    bPassThrough = false;
    dblPos = 0.0;
    dblLastOutRate = 0.0;
    dblLastSpeed = 1.0;
    rtPhase = 0;
    bCutBreak = false;
  }

  int64_t rtBase = 0;           // input time that became 0 of the normalized time line
  int64_t rtLastEnd = 0;        // normalized end of the previous input
  bool bPassThrough = false;    // the previous step passed its frame through
  double dblPos = 0.0;          // normalized start of the next output slot
  double dblLastOutRate = 0.0;  // output rate of the last step
  double dblLastSpeed = 1.0;    // speed of the last step
  int64_t rtPhase = 0;          // offset of the output grid
  bool bCutBreak = false;       // a run was cut at the bound: the next slot shown is a break
};

class KConverterRC_AV : public AutoObjBase<KConverterRC_AV> {
 public:
  KConverterRC_AV();
  ~KConverterRC_AV() override;
  KConverterRC_AV(const KConverterRC_AV&) = delete;
  KConverterRC_AV& operator=(const KConverterRC_AV&) = delete;

  // Empties both queues and the side-data queue and flushes the line audio;
  // the last output, its format, the blank frame and the previous input stay.
  void ResetStream(const K_TIME* inputTime);

  // After a call on the line (under the line lock): a failed call (not an
  // empty drain) lets go
  // of the work buffers, the lane threads, the frames of the conversion in
  // progress and the blank frame; a call whose target picture is below half
  // the largest one the buffers were grown for lets go of the buffers and
  // the lane threads. All are made again when needed; the queues, the last
  // output and the timing stay.
  void ReleaseWorkAfterCall(HRESULT result, int64_t targetPictureBytes);

  CriticalSection lineLock;
  KAudioBuffer2 lineAudio;
  KAudioCalc spanCalc;
  ComPtr<IKFrameInternal> blankFrame;
  int64_t audioFrameCount = 0;
  K_TIME audioBaseTime{};
  FrameProcessor processor;
  int32_t lastOutputKind = -1;
  LineRateTiming rateTiming;
  std::deque<ConverterQueueEntry> rateQueue;
  std::deque<ConverterQueueEntry> readyQueue;
  ConverterQueueEntry lastOutput;
  SideDataQueue sideData;
  K_AV_PROPS lastOutProps{};
  RepeatDetector repeat;
  int64_t workPictureBytes = 0;  // largest target picture since the work buffers were let go
  // A failed given-frame call that found the line held: the holder's call
  // lets the work go when it ends.
  std::atomic<bool> releaseAfterHeldFailure{false};
};

// A new line state with one reference; E_POINTER for a null out pointer,
// E_OUTOFMEMORY when it cannot be made.
HRESULT CreateConverterLine(KConverterRC_AV** out);

// A clone of a frame (any of its interfaces) as the core module's internal frame.
HRESULT CloneFrameInternal(IUnknown* frame, IKFrameInternal** out, eKFrameClone kind, eZTCC fcc);
