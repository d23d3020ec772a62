#pragma once
// The external audio inserter: captures a second device into one audio line
// in the consumer's format, keeps about the last second of it, and wakes a
// consumer that waits for a number of samples.
//
// Contract for the consumer: it holds the device lock for its whole call
// and the inserter lock while it touches the line, the wanted count and the
// data event. Capture fills the line only once the consumer has given it a
// format (ChangeFormat). To wait for n samples the consumer, under the
// inserter lock, calls ExpectSamples(n), then releases the lock and waits
// on the data event; the first packet after which the line holds more than
// n samples signals it.
#include "audio/audio_calc.h"
#include "audio/audio_line.h"
#include "audio/capture_wasapi.h"
#include "core/threads/rate_clock.h"

class KAudioInserter : public KCaptureWASAPI<KAudioInserter>, public AutoObjBase<KAudioInserter> {
 public:
  // A new inserter with one reference; E_POINTER for a null pointer.
  static HRESULT Create(KAudioInserter** out);
  ~KAudioInserter() override;

  HRESULT Start(const OLECHAR* name, const K_AUD_PROPS* requested, XMLParse::CoXMLNode* owner);
  // Stops capture and leaves the line without format and channels.
  void Stop(bool freeName);
  // The packet callback (on the capture thread); always true.
  bool PutCapturedAudio(const K_AUD_PROPS* format, const BYTE* data, uint32_t bytes);

  // Under the inserter lock: the data event reset, n samples wanted.
  void ExpectSamples(int64_t n);

  // The capture base's hook before it switches devices.
  void StopForReopen() { Stop(false); }

  CriticalSection m_insLock;
  KAudioBuffer2 m_line;
  int64_t m_llWanted = 0;    // -1 when nobody waits
  HANDLE m_hData = nullptr;  // manual reset
  KAudioCalc m_calc;
  HANDLE m_hWaitTimer = nullptr;  // manual reset, for the consumer's bounded wait
  RateClock m_rateClock;

 private:
  KAudioInserter();
  static bool PacketCallback(void* context, const K_AUD_PROPS* format, const BYTE* data, uint32_t bytes);

  // The largest count waited for since the last stop: the line is never cut
  // below it, or a consumer waiting for a second or more would never be served.
  int64_t m_llMaxWanted = 0;
};
