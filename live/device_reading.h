#pragma once
// Reading a device's frames for the frame road: the device's own reader,
// and the fallback to no-signal frames while it stays silent. During the
// fallback a pull thread watches the device through a reader of its own and
// ends itself when the device delivers again.
#include "live/device_interfaces.h"
#include "live/no_signal.h"

// The no-signal states GetDeviceFrame reports.
inline constexpr int32_t kNoSignalRunning = 2;    // no-signal frame, fallback already running
inline constexpr int32_t kNoSignalStarted = 1;    // no-signal frame, fallback started by this call
inline constexpr int32_t kDeviceFrame = 0;        // a device frame (or a failure)
inline constexpr int32_t kDeviceFrameAgain = -1;  // the same, after the pull thread ended the fallback

// Which time line a frame of the road belongs to.
enum class FrameOrigin : int32_t { kDevice, kNoSignal, kAudioOnly };

// Follows the times of the frames handed out one after the other: a frame
// that does not follow on from the one before (frames dropped, a gap, the
// times going back, another time line) is marked as a break, so the
// consumers that pace or re-time by these times start afresh there instead
// of stretching the frame over the gap. Callers serialise.
class FrameTimeLine {
 public:
  // Returns true when the frame was marked.
  bool Follow(IZTFrame* frame, FrameOrigin origin);
  void Reset() { m_bHave = false; }

 private:
  bool m_bHave = false;
  FrameOrigin m_origin = FrameOrigin::kDevice;
  int64_t m_llEnd = 0;
};

class KDeviceReading {
 public:
  explicit KDeviceReading(NoSignalGenerator* generator) : m_generator(generator) {}
  ~KDeviceReading() { Stop(); }
  KDeviceReading(const KDeviceReading&) = delete;
  KDeviceReading& operator=(const KDeviceReading&) = delete;

  // The next frame of device v through reader *readerId, or a no-signal
  // frame (picture text and caption as the generator takes them) once a
  // read of maxWait (0 or below: 0.5 s) has timed out. Callers serialise.
  HRESULT GetDeviceFrame(IUnknown* device, int64_t* readerId, IZTFrame** out, int64_t maxWait, BSTR hints,
                         int32_t* state, const OLECHAR* caption, const OLECHAR* picture);
  // Stops the pull thread, then the generator, and drops the last device
  // frame and the pull thread's device.
  void Stop();

  bool PullThreadRunning() { return WorkerThreadState(&m_pullThread) == 1; }

  // The times of the frames the road hands out; reset by Stop.
  FrameTimeLine m_timeLine;

 private:
  static DWORD ReaderPullProc(void* owner);
  void ReaderPullLoop();
  void EndPullThread();

  NoSignalGenerator* m_generator;
  IZTFrame* m_lastFrame = nullptr;
  WorkerThread m_pullThread;
  // Held for the pull thread's whole life and changed only while it does not run.
  IUnknown* m_pullDevice = nullptr;
};

// A frame of the device: IKLiveDevice's reader call, else IKLiveDeviceQueue's;
// the command "remove_reader" (any case) removes the reader and gives no
// frame. Frames that are not IZTFrame are made local. E_NOINTERFACE for a
// device with neither interface.
HRESULT PullReaderFrame(IUnknown* device, int64_t* readerId, IZTFrame** out, int64_t maxWait, BSTR text);
// Replaces the held object by its local frame: S_OK; S_FALSE when none came.
HRESULT MakeReaderFrameLocal(IUnknown** held, bool bAlwaysClone);
