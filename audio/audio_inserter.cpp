#include "audio/audio_inserter.h"

#include <cmath>
#include <new>

#include "platform/threads/event.h"
#include "platform/threads/waitable_timer.h"

namespace {
constexpr int64_t kOneSecond = 10000000;
}

KAudioInserter::KAudioInserter() {
  m_hData = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_hWaitTimer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  RateClockInit(&m_rateClock);
}

KAudioInserter::~KAudioInserter() {
  // The thread must end before the line it writes into goes away.
  Close(false);
  if (m_hWaitTimer) CloseHandle(m_hWaitTimer);
  if (m_hData) CloseHandle(m_hData);
}

HRESULT KAudioInserter::Create(KAudioInserter** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  KAudioInserter* p = new (std::nothrow) KAudioInserter;
  if (!p) return E_OUTOFMEMORY;
  if (!p->m_hData || !p->m_hWaitTimer) {
    delete p;
    return E_OUTOFMEMORY;
  }
  p->AddRef();
  *out = p;
  return S_OK;
}

HRESULT KAudioInserter::Start(const OLECHAR* name, const K_AUD_PROPS* requested, XMLParse::CoXMLNode* owner) {
  return KCaptureWASAPI::Start(name, requested, owner, &KAudioInserter::PacketCallback, this);
}

void KAudioInserter::Stop(bool freeName) {
  CriticalSectionLock lock(DeviceLock());
  Close(freeName);
  // The capture thread has ended: the line is ours without the inserter lock.
  m_line.Reset();
  m_line.FlushAndShrink();
  m_calc.Clear();
  m_llMaxWanted = 0;
  m_line.HoldAtLeast(0);
}

bool KAudioInserter::PacketCallback(void* context, const K_AUD_PROPS* format, const BYTE* data, uint32_t bytes) {
  return static_cast<KAudioInserter*>(context)->PutCapturedAudio(format, data, bytes);
}

bool KAudioInserter::PutCapturedAudio(const K_AUD_PROPS* f, const BYTE* d, uint32_t b) {
  CriticalSectionLock lock(m_insLock);
  if (!m_line.HasChannels()) return true;
  m_line.PutAudio(f, d, b, false, true);
  const K_AUD_PROPS& lf = m_line.Format();
  int64_t cap = AudioSamplesFromTime(&lf, kOneSecond);
  if (m_llMaxWanted + 1 > cap) cap = m_llMaxWanted + 1;
  const int64_t held = m_line.GetSampleCount();
  if (held > cap) m_line.RemoveSamples(held - cap);
  if (m_llWanted > 0 && m_line.GetSampleCount() > m_llWanted) {
    SetEvent(m_hData);
    m_llWanted = -1;
  }
  return true;
}

void KAudioInserter::ExpectSamples(int64_t n) {
  ResetEvent(m_hData);
  m_llWanted = n;
  if (n > m_llMaxWanted) {
    m_llMaxWanted = n;
    // The line's own bound must not cut it below what a waiter needs
    // either: a frame of more than its bound would never be served.
    const K_AUD_PROPS& f = m_line.Format();
    if (f.nSamplesPerSec > 0) m_line.HoldAtLeast(int64_t(std::ceil(double(n + 1) * 1e7 / f.nSamplesPerSec)));
  }
}
