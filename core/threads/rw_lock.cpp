/*
 * Builds a reader/writer lock from a critical section and a signed counter, positive for readers
 * and negative for the writer. A writer keeps the critical section from LockWrite to UnlockWrite;
 * a reader enters it only to queue behind a writer and leaves it once counted. The second lock
 * type uses the critical section alone, and the guard functions drive either type through the base
 * class.
 */
#include "core/threads/rw_lock.h"

#include <pthread.h>

#include "platform/sync/interlocked.h"
#include "platform/sync/sleep.h"

CRWSynchroLiteBase::CRWSynchroLiteBase(DWORD spinCount) { InitializeCriticalSectionAndSpinCount(&m_cs, spinCount); }

CRWSynchroLiteBase::~CRWSynchroLiteBase() { DeleteCriticalSection(&m_cs); }

LONG CRWSynchroLiteBase::State() const { return InterlockedRead(&m_nState); }

LONG CRWSynchroLiteBase::Writers() const { return InterlockedRead(&m_nWriters); }

CRWSynchroLiteRW::CRWSynchroLiteRW(DWORD spinCount, bool useThreadSlot) : CRWSynchroLiteBase(spinCount) {
  pthread_key_t key;
  // When no key can be had, the index stays kNoSlot and HasThreadSlot steers the lock around the
  // thread-specific calls.
  if (useThreadSlot && pthread_key_create(&key, nullptr) == 0) m_dwTlsIndex = static_cast<DWORD>(key);
}

CRWSynchroLiteRW::~CRWSynchroLiteRW() {
  if (HasThreadSlot()) pthread_key_delete(static_cast<pthread_key_t>(m_dwTlsIndex));
  m_dwTlsIndex = kNoSlot;
}

// The count is kept in the pointer value itself, so nothing is allocated; a thread that never set
// it reads null, which is 0.
intptr_t CRWSynchroLiteRW::NestingCount() const {
  return reinterpret_cast<intptr_t>(pthread_getspecific(static_cast<pthread_key_t>(m_dwTlsIndex)));
}

void CRWSynchroLiteRW::SetNestingCount(intptr_t count) const {
  pthread_setspecific(static_cast<pthread_key_t>(m_dwTlsIndex), reinterpret_cast<void*>(count));
}

// The four state changes: compare-exchange loops that return the value
// they found last.
LONG CRWSynchroLiteRW::TryAddReader() {
  LONG seen = InterlockedRead(&m_nState);
  while (seen >= 0) {
    // A lost race yields the newer state, which the loop condition tests again. From 2 this stores
    // 3 and returns 2; from -1 nothing is stored and -1 tells the caller it failed.
    const LONG prev = InterlockedCompareExchange(&m_nState, seen + 1, seen);
    if (prev == seen) break;
    seen = prev;
  }
  return seen;
}

LONG CRWSynchroLiteRW::RemoveReader() {
  LONG seen = InterlockedRead(&m_nState);
  while (seen >= 1) {
    const LONG prev = InterlockedCompareExchange(&m_nState, seen - 1, seen);
    if (prev == seen) break;
    seen = prev;
  }
  return seen;
}

LONG CRWSynchroLiteRW::TryTakeWriter() {
  LONG seen = InterlockedRead(&m_nState);
  // Callers hold the critical section, so a negative state can only be their own nesting: -1
  // becomes -2.
  while (seen <= 0) {
    const LONG prev = InterlockedCompareExchange(&m_nState, seen - 1, seen);
    if (prev == seen) break;
    seen = prev;
  }
  return seen;
}

LONG CRWSynchroLiteRW::ReleaseWriter() {
  LONG seen = InterlockedRead(&m_nState);
  while (seen <= -1) {
    const LONG prev = InterlockedCompareExchange(&m_nState, seen + 1, seen);
    if (prev == seen) break;
    seen = prev;
  }
  return seen;
}

bool CRWSynchroLiteRW::LockRead(bool bWait) { return LockReadWithin(bWait ? INFINITE : 0); }

bool CRWSynchroLiteRW::LockReadWithin(DWORD timeoutMs) {
  const bool slot = HasThreadSlot();
  if (slot) {
    const intptr_t c = NestingCount();
    SetNestingCount(c + 1);
    // With a slot, m_nState counts a thread once however deep it nests, so inner levels change
    // only the thread's own count.
    if (c > 0) return true;
  }
  // With a slot, a counted writer turns new readers away even while the state is still positive,
  // so the readers inside can drain. Without one, a re-entering reader looks like a new one, and
  // holding it back could deadlock it against the waiting writer.
  if (!slot || InterlockedRead(&m_nWriters) <= 0) {
    if (TryAddReader() >= 0) return true;
  }
  // A writer holds or waits: queue behind it on the critical section it
  // keeps for its whole tenure.
  bool entered;
  if (timeoutMs == INFINITE) {
    EnterCriticalSection(&m_cs);
    entered = true;
  } else if (timeoutMs == 0) {
    entered = TryEnterCriticalSection(&m_cs);
  } else {
    entered = EnterCriticalSectionWithin(&m_cs, timeoutMs);
  }
  if (!entered) {
    if (slot) SetNestingCount(0);
    return false;
  }
  // This fails only when the caller is itself the writer; the state then stays negative, and
  // RemoveReader later leaves it alone too.
  TryAddReader();
  LeaveCriticalSection(&m_cs);
  return true;
}

void CRWSynchroLiteRW::UnlockRead() {
  if (HasThreadSlot()) {
    const intptr_t c = NestingCount();
    SetNestingCount(c - 1);
    if (c > 1) return;
  }
  RemoveReader();
}

bool CRWSynchroLiteRW::LockWrite(bool bWait) {
  if (!bWait) {
    if (!TryEnterCriticalSection(&m_cs)) return false;
    if (TryTakeWriter() > 0) {
      LeaveCriticalSection(&m_cs);
      return false;
    }
    InterlockedIncrement(&m_nWriters);
    return true;
  }
  EnterCriticalSection(&m_cs);
  InterlockedIncrement(&m_nWriters);
  // Readers still inside: spin, yielding, with a real sleep every 128th turn.
  for (DWORD turn = 1; TryTakeWriter() >= 1; ++turn) Sleep(turn % 128 == 0 ? 1 : 0);
  return true;
}

void CRWSynchroLiteRW::UnlockWrite() {
  // The state must be back before the critical section is left: the next writer would take a
  // leftover -1 for its own nesting, and a queued reader would go uncounted.
  ReleaseWriter();
  InterlockedDecrement(&m_nWriters);
  LeaveCriticalSection(&m_cs);
}

bool CRWSynchroLiteCS::LockRead(bool bWait) {
  if (bWait) {
    EnterCriticalSection(&m_cs);
    return true;
  }
  return TryEnterCriticalSection(&m_cs) != FALSE;
}

bool CRWSynchroLiteCS::LockWrite(bool bWait) { return LockRead(bWait); }

void CRWSynchroLiteCS::Unlock() { LeaveCriticalSection(&m_cs); }

RWLockGuard::RWLockGuard(CRWSynchroLiteBase& lock, bool bWrite) { RWLockGuardEnter(*this, lock, bWrite); }

RWLockGuard::RWLockGuard(CRWSynchroLiteBase* lock, bool bWrite) { LockGuardEnter(*this, lock, bWrite); }

RWLockGuard::~RWLockGuard() { RWLockGuardLeave(*this); }

void RWLockGuardEnter(RWLockGuard& guard, CRWSynchroLiteBase& lock, bool bWrite) {
  LockGuardEnter(guard, &lock, bWrite);
}

void LockGuardEnter(RWLockGuard& guard, CRWSynchroLiteBase* lock, bool bWrite) {
  guard.m_pLock = lock;
  guard.m_bWrite = bWrite ? 1 : 0;
  if (!lock) return;
  if (bWrite) {
    lock->LockWrite(true);
  } else {
    lock->LockRead(true);
  }
}

void RWLockGuardLeave(RWLockGuard& guard) {
  if (!guard.m_pLock) return;
  if (guard.m_bWrite) {
    guard.m_pLock->UnlockWrite();
  } else {
    guard.m_pLock->UnlockRead();
  }
  // Cleared so that the destructor does not unlock a second time after an explicit leave.
  guard.m_pLock = nullptr;
}
