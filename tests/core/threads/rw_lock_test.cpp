#include "core/threads/rw_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Waits (bounded) until cond holds; the tests' waits never decide speed.
template <class Cond>
bool WaitUntil(Cond cond) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(RWLock, WriterNestsAndMayRead) {
  for (bool slot : {true, false}) {
    CRWSynchroLiteRW lock(kLockSpinCount, slot);
    EXPECT_EQ(lock.HasThreadSlot(), slot);
    ASSERT_TRUE(lock.LockWrite(true));
    EXPECT_EQ(lock.State(), -1);
    ASSERT_TRUE(lock.LockRead(true));
    EXPECT_EQ(lock.State(), -1) << "a read by the writer leaves the state alone";
    ASSERT_TRUE(lock.LockWrite(false));
    EXPECT_EQ(lock.State(), -2);
    EXPECT_EQ(lock.Writers(), 2);
    lock.UnlockWrite();
    EXPECT_EQ(lock.State(), -1);
    lock.UnlockRead();
    EXPECT_EQ(lock.State(), -1);
    lock.UnlockWrite();
    EXPECT_EQ(lock.State(), 0);
    EXPECT_EQ(lock.Writers(), 0);
  }
}

TEST(RWLock, ReadNestingWithAndWithoutSlot) {
  CRWSynchroLiteRW withSlot(kLockSpinCount, true);
  withSlot.LockRead(true);
  withSlot.LockRead(true);
  EXPECT_EQ(withSlot.State(), 1) << "one hold per reading thread";
  withSlot.UnlockRead();
  EXPECT_EQ(withSlot.State(), 1);
  withSlot.UnlockRead();
  EXPECT_EQ(withSlot.State(), 0);

  CRWSynchroLiteRW noSlot(kLockSpinCount, false);
  noSlot.LockRead(true);
  noSlot.LockRead(true);
  EXPECT_EQ(noSlot.State(), 2) << "each acquisition counts";
  noSlot.UnlockRead();
  noSlot.UnlockRead();
  EXPECT_EQ(noSlot.State(), 0);
}

TEST(RWLock, GuardsTakeAndGiveBack) {
  CRWSynchroLiteRW lock(kLockSpinCount, false);
  {
    RWLockGuard read(lock, false);
    EXPECT_EQ(lock.State(), 1);
  }
  EXPECT_EQ(lock.State(), 0);
  try {
    RWLockGuard write(&lock, true);
    EXPECT_EQ(lock.State(), -1);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(lock.State(), 0);
  {
    RWLockGuard inert(static_cast<CRWSynchroLiteBase*>(nullptr), true);
    EXPECT_EQ(inert.m_pLock, nullptr);
    RWLockGuardLeave(inert);
  }
  RWLockGuard g;
  LockGuardEnter(g, nullptr, false);
  RWLockGuardLeave(g);
  RWLockGuardEnter(g, lock, true);
  EXPECT_EQ(lock.State(), -1);
  RWLockGuardLeave(g);
  RWLockGuardLeave(g);
  EXPECT_EQ(lock.State(), 0);
}

// Readers on the lock, writers waiting, tries failing: each on its own thread.
TEST(RWLockThreaded, SlotReaderReentersWhileWriterWaits) {
  CRWSynchroLiteRW lock(kLockSpinCount, true);
  ASSERT_TRUE(lock.LockRead(true));
  std::atomic<bool> written{false};
  std::thread writer([&] {
    lock.LockWrite(true);
    written = true;
    lock.UnlockWrite();
  });
  ASSERT_TRUE(WaitUntil([&] { return lock.Writers() == 1; }));
  EXPECT_TRUE(lock.LockRead(false)) << "re-entry passes a waiting writer";
  EXPECT_TRUE(lock.LockRead(true));
  lock.UnlockRead();
  lock.UnlockRead();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(written) << "the writer still waits for the last read hold";
  lock.UnlockRead();
  writer.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(lock.State(), 0);
}

TEST(RWLockThreaded, WaitingWriterHoldsBackNewSlotReaders) {
  CRWSynchroLiteRW lock(kLockSpinCount, true);
  ASSERT_TRUE(lock.LockRead(true));
  std::thread writer([&] {
    lock.LockWrite(true);
    lock.UnlockWrite();
  });
  ASSERT_TRUE(WaitUntil([&] { return lock.Writers() == 1; }));
  bool tried = true;
  std::thread([&] { tried = lock.LockRead(false); }).join();
  EXPECT_FALSE(tried) << "writer preference";
  lock.UnlockRead();
  writer.join();
  std::thread([&] {
    tried = lock.LockRead(false);
    lock.UnlockRead();
  }).join();
  EXPECT_TRUE(tried);
  EXPECT_EQ(lock.State(), 0);
}

TEST(RWLockThreaded, NoSlotReadersKeepEnteringWhileWriterWaits) {
  CRWSynchroLiteRW lock(kLockSpinCount, false);
  ASSERT_TRUE(lock.LockRead(true));
  std::atomic<bool> written{false};
  std::thread writer([&] {
    lock.LockWrite(true);
    written = true;
    lock.UnlockWrite();
  });
  ASSERT_TRUE(WaitUntil([&] { return lock.Writers() == 1; }));
  std::atomic<bool> entered{false};
  std::atomic<bool> leave{false};
  std::thread reader([&] {
    lock.LockRead(true);
    entered = true;
    while (!leave) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lock.UnlockRead();
  });
  ASSERT_TRUE(WaitUntil([&] { return entered.load(); }));
  EXPECT_EQ(lock.State(), 2);
  lock.UnlockRead();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(written) << "one reader still holds";
  leave = true;
  reader.join();
  writer.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(lock.State(), 0);
}

TEST(RWLockThreaded, TriesFailWithoutChangingTheLock) {
  for (bool slot : {true, false}) {
    CRWSynchroLiteRW lock(kLockSpinCount, slot);
    ASSERT_TRUE(lock.LockRead(true));
    bool took = true;
    std::thread([&] { took = lock.LockWrite(false); }).join();
    EXPECT_FALSE(took);
    EXPECT_EQ(lock.State(), 1);
    EXPECT_EQ(lock.Writers(), 0);
    lock.UnlockRead();
    // The critical section was left: another thread can now take the write lock.
    std::thread([&] {
      took = lock.LockWrite(false);
      if (took) lock.UnlockWrite();
    }).join();
    EXPECT_TRUE(took);

    std::atomic<bool> holding{false}, release{false};
    std::thread writer([&] {
      lock.LockWrite(true);
      holding = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lock.UnlockWrite();
    });
    ASSERT_TRUE(WaitUntil([&] { return holding.load(); }));
    EXPECT_FALSE(lock.LockRead(false));
    EXPECT_FALSE(lock.LockWrite(false));
    EXPECT_EQ(lock.State(), -1);
    release = true;
    writer.join();
    // A failed read try left no nesting behind: one lock, one unlock.
    ASSERT_TRUE(lock.LockRead(true));
    lock.UnlockRead();
    EXPECT_EQ(lock.State(), 0);
  }
}

TEST(RWLockThreaded, CriticalSectionLockExcludesReaders) {
  CRWSynchroLiteCS lock(kLockSpinCount);
  ASSERT_TRUE(lock.LockRead(true));
  ASSERT_TRUE(lock.LockWrite(false)) << "recursive for its owner";
  bool took = true;
  std::thread([&] { took = lock.LockRead(false); }).join();
  EXPECT_FALSE(took);
  lock.UnlockWrite();
  lock.UnlockRead();
  std::thread([&] {
    took = lock.LockRead(false);
    if (took) lock.UnlockRead();
  }).join();
  EXPECT_TRUE(took);
}

// Readers (nesting), writers (nesting, reading while writing) and tries on
// one lock; a broken exclusion shows as torn data (and as a race under
// ThreadSanitizer).
void Stress(CRWSynchroLiteBase& lock, bool readersNest) {
  struct Shared {
    int64_t a = 0, b = 0;
  } data;
  std::atomic<int> tornReads{0};
  std::atomic<int64_t> writes{0};
  constexpr int kReaders = 4, kWriters = 2, kReads = 1500, kWritesEach = 400;
  std::vector<std::thread> threads;
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&, r] {
      for (int i = 0; i < kReads; ++i) {
        const bool tryOnly = (i + r) % 5 == 0;
        if (tryOnly) {
          if (!lock.LockRead(false)) continue;
        } else {
          lock.LockRead(true);
        }
        if (readersNest && i % 3 == 0) {
          RWLockGuard again(lock, false);
          if (data.a != data.b) ++tornReads;
        }
        if (data.a != data.b) ++tornReads;
        lock.UnlockRead();
      }
    });
  }
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < kWritesEach; ++i) {
        if ((i + w) % 4 == 0) {
          if (!lock.LockWrite(false)) {
            --i;
            continue;
          }
        } else {
          lock.LockWrite(true);
        }
        ++data.a;
        if (i % 2 == 0) {
          RWLockGuard nested(lock, true);
          RWLockGuard readToo(lock, false);
          ++data.a;
          ++data.b;
        }
        ++data.b;
        ++writes;
        lock.UnlockWrite();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(tornReads, 0);
  EXPECT_EQ(writes, kWriters * kWritesEach);
  EXPECT_EQ(data.a, data.b);
  EXPECT_EQ(data.a, kWriters * kWritesEach * 3 / 2);
  EXPECT_EQ(lock.State(), 0);
  EXPECT_EQ(lock.Writers(), 0);
}

TEST(RWLockThreaded, StressWithSlot) {
  CRWSynchroLiteRW lock(kLockSpinCount, true);
  Stress(lock, true);
}

TEST(RWLockThreaded, StressWithoutSlot) {
  CRWSynchroLiteRW lock(kLockSpinCount, false);
  Stress(lock, true);
}

TEST(RWLockThreaded, StressCriticalSectionLock) {
  CRWSynchroLiteCS lock(kLockSpinCount);
  Stress(lock, true);
}

// Many locks with slots, made and destroyed in turn on several threads:
// a reused slot never carries a count from an earlier lock.
TEST(RWLockThreaded, SlotsOfDestroyedLocksStartAtZero) {
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        auto lock = std::make_unique<CRWSynchroLiteRW>(kLockSpinCount, true);
        lock->LockRead(true);
        lock->LockRead(true);
        if (lock->State() != 1) ++bad;
        lock->UnlockRead();
        if (i % 2 == 0) lock->UnlockRead();  // every other lock dies with a hold left
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(bad, 0);
}

}  // namespace
