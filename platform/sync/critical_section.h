#pragma once
// Recursive critical sections: the same thread may enter again.
#include <pthread.h>

#include <mutex>

#include "platform/base/types.h"

struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
  bool initialized;
};

void InitializeCriticalSection(CRITICAL_SECTION* cs);
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, DWORD spinCount);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
// Enters within timeoutMs (INFINITE: without a limit, as
// EnterCriticalSection); FALSE when the time ran out first. For waits that
// must keep their caller's limit.
BOOL EnterCriticalSectionWithin(CRITICAL_SECTION* cs, DWORD timeoutMs);

// A critical section owned by an object, initialised and deleted with it.
class CriticalSection {
 public:
  CriticalSection() { InitializeCriticalSection(&m_cs); }
  ~CriticalSection() { DeleteCriticalSection(&m_cs); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void Enter() { EnterCriticalSection(&m_cs); }
  bool TryEnter() { return TryEnterCriticalSection(&m_cs) != FALSE; }
  void Leave() { LeaveCriticalSection(&m_cs); }
  CRITICAL_SECTION* Get() { return &m_cs; }

 private:
  CRITICAL_SECTION m_cs;
};

// Enters on construction, leaves on destruction (also when an exception passes).
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
  explicit CriticalSectionLock(CriticalSection& cs) : CriticalSectionLock(cs.Get()) {}
  // Takes over a section the caller has already entered (after a TryEnter).
  CriticalSectionLock(CriticalSection& cs, std::adopt_lock_t) : m_cs(cs.Get()) {}
  ~CriticalSectionLock() { LeaveCriticalSection(m_cs); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION* m_cs;
};
