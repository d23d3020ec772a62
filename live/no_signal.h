#pragma once
// No-signal frames: one source frame (a picture file, a bitmap resource, a
// colour, the core module's plain frame, or a copy of the last device
// frame) turned by a generator thread into paced frames with running times,
// timecodes, silence and a moving light bar. A consumer takes the newest.
#include "audio/audio_calc.h"
#include "core/media/core_module_interfaces.h"
#include "core/threads/rate_clock.h"
#include "platform/threads/worker_thread.h"
#include "platform/sync/critical_section.h"

class NoSignalGenerator {
 public:
  NoSignalGenerator();
  ~NoSignalGenerator();
  NoSignalGenerator(const NoSignalGenerator&) = delete;
  NoSignalGenerator& operator=(const NoSignalGenerator&) = delete;

  HRESULT BuildNoSignalFrame(const K_AV_PROPS* props, const OLECHAR* picture, const OLECHAR* caption);
  HRESULT RestartNoSignalGenerator(IUnknown* frame);
  // Maximum wait in 100-ns units; 0 or less waits up to 5 s.
  HRESULT WaitGeneratorFrame(IZTFrame** out, int64_t maxWait);
  void Reset();
  void Stop();

  K_AV_PROPS Format() const { return m_format; }
  int32_t BarPosition() const { return m_barPosition; }

 private:
  static DWORD ThreadProc(void* owner);
  void RunLoop();
  HRESULT Start();

  WorkerThread m_thread;
  K_AV_PROPS m_format{};
  IZTFrame* m_source = nullptr;
  KRateTimer* m_clock = nullptr;
  int64_t m_counter = 0;
  CriticalSection m_frameLock;
  // Created with the generator and kept for its life: no waiter ever sees them closed.
  HANDLE m_ready = nullptr;
  HANDLE m_waitTimer = nullptr;
  IZTFrame* m_current = nullptr;
  KAudioCalc m_calc;
  int32_t m_barPosition = 0;
};

// Picture texts: a full path (beginning with '/', or a URL) naming a regular
// file; digits naming a "CUSTOM" bitmap resource of this module.
bool NoSignalPictureIsFile(const OLECHAR* picture);
HRESULT LoadPictureFrame(const OLECHAR* fileName, IZTFrame** out, const OLECHAR* propsText);
// Only uncompressed 24- and 32-bit bitmaps make a frame (RGB24 / RGB32, the
// stored positive height kept: rows bottom-up); others are E_FAIL.
HRESULT FrameFromBitmapResource(uint16_t id, IZTFrame** out, const OLECHAR* type);
