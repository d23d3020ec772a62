#pragma once
// The two light reader/writer locks of the system's shared structures and
// the scoped guard every acquisition goes through.
//
// CRWSynchroLiteRW lets many readers in at once and one writer alone, with
// writer preference; its write lock is recursive for the owner thread, and
// the owner may also read. With a thread slot it counts each thread's read
// nesting, so a reader that re-enters while a writer waits passes at once;
// without one, readers stand back only while a writer holds the lock.
// Upgrading (asking for the write lock while reading) is not supported.
// CRWSynchroLiteCS serves both sides with one recursive critical section.
// Unlock on the thread that locked.
#include "platform/base/types.h"
#include "platform/sync/critical_section.h"

class CRWSynchroLiteBase {
 public:
  explicit CRWSynchroLiteBase(DWORD spinCount);
  virtual ~CRWSynchroLiteBase();
  CRWSynchroLiteBase(const CRWSynchroLiteBase&) = delete;
  CRWSynchroLiteBase& operator=(const CRWSynchroLiteBase&) = delete;

  // True when the lock was taken; only bWait = false can fail.
  virtual bool LockRead(bool bWait) = 0;
  virtual void UnlockRead() = 0;
  virtual bool LockWrite(bool bWait) = 0;
  virtual void UnlockWrite() = 0;

  // 0 free, n > 0 readers, -n the writer nested n deep (for diagnostics and tests).
  LONG State() const;
  // Threads holding or waiting for the write lock.
  LONG Writers() const;

 protected:
  CRITICAL_SECTION m_cs;
  volatile LONG m_nState = 0;
  volatile LONG m_nWriters = 0;
};

class CRWSynchroLiteRW final : public CRWSynchroLiteBase {
 public:
  static constexpr DWORD kNoSlot = 0xFFFFFFFFu;

  // With useThreadSlot a per-thread read nesting count is kept (when a slot
  // can be had; otherwise the lock works without one).
  CRWSynchroLiteRW(DWORD spinCount, bool useThreadSlot);
  ~CRWSynchroLiteRW() override;

  bool LockRead(bool bWait) override;
  void UnlockRead() override;
  bool LockWrite(bool bWait) override;
  void UnlockWrite() override;
  // The read side, waiting at most timeoutMs behind a writer (INFINITE: as
  // LockRead(true)); false when the time ran out first.
  bool LockReadWithin(DWORD timeoutMs);

  bool HasThreadSlot() const { return m_dwTlsIndex != kNoSlot; }

 private:
  LONG TryAddReader();
  LONG RemoveReader();
  LONG TryTakeWriter();
  LONG ReleaseWriter();
  intptr_t NestingCount() const;
  void SetNestingCount(intptr_t count) const;

  DWORD m_dwTlsIndex = kNoSlot;
};

class CRWSynchroLiteCS final : public CRWSynchroLiteBase {
 public:
  explicit CRWSynchroLiteCS(DWORD spinCount) : CRWSynchroLiteBase(spinCount) {}

  bool LockRead(bool bWait) override;
  void UnlockRead() override { Unlock(); }
  bool LockWrite(bool bWait) override;
  void UnlockWrite() override { Unlock(); }

 private:
  void Unlock();
};

// The spin count every lock of the system is built with.
inline constexpr DWORD kLockSpinCount = 1024;

// Takes the read or the write side, always waiting, and gives it back when
// it goes out of scope (also when an exception passes).
struct RWLockGuard {
  CRWSynchroLiteBase* m_pLock = nullptr;
  uint8_t m_bWrite = 0;

  RWLockGuard() = default;
  // RWLockGuardEnter: the lock must exist.
  RWLockGuard(CRWSynchroLiteBase& lock, bool bWrite);
  // LockGuardEnter: a null lock leaves the guard inert.
  RWLockGuard(CRWSynchroLiteBase* lock, bool bWrite);
  ~RWLockGuard();
  RWLockGuard(const RWLockGuard&) = delete;
  RWLockGuard& operator=(const RWLockGuard&) = delete;
};

void RWLockGuardEnter(RWLockGuard& guard, CRWSynchroLiteBase& lock, bool bWrite);
void LockGuardEnter(RWLockGuard& guard, CRWSynchroLiteBase* lock, bool bWrite);
// Releases what the guard holds; the guard is inert afterwards.
void RWLockGuardLeave(RWLockGuard& guard);
