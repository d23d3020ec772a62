#include "core/threads/rw_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sync/sleep.h"

namespace {

// Spins, yielding, until another thread's move makes cond true. The lock's
// own state is the event here: no clock decides anything.
template <class Cond>
void YieldUntil(Cond cond) {
  while (!cond()) std::this_thread::yield();
}

// A one-shot gate one thread opens and others wait at.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_open; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_open = false;
};

// A writer on its own thread that takes the lock (waiting), marks that it
// was in, and gives the lock back.
class Writer {
 public:
  explicit Writer(CRWSynchroLiteBase& lock)
      : m_thread([this, &lock] {
          lock.LockWrite(true);
          m_written = true;
          lock.UnlockWrite();
        }) {}
  ~Writer() { Join(); }
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }
  bool Written() const { return m_written; }

 private:
  std::atomic<bool> m_written{false};
  std::thread m_thread;
};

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
// "The writer waits" is read off the lock itself (it counts its writers);
// "the writer is not in yet" off its state, which stays positive while a
// read hold is left.
TEST(RWLockThreaded, SlotReaderReentersWhileWriterWaits) {
  CRWSynchroLiteRW lock(kLockSpinCount, true);
  ASSERT_TRUE(lock.LockRead(true));
  Writer writer(lock);
  YieldUntil([&] { return lock.Writers() == 1; });
  // Re-entry passes the waiting writer at once, by the try and by the guard;
  // were it to queue behind the writer, this thread would never come back.
  EXPECT_TRUE(lock.LockRead(false));
  {
    RWLockGuard again(lock, false);
    RWLockGuard andAgain(&lock, false);
    EXPECT_EQ(lock.State(), 1) << "one hold for the thread however deep it nests";
  }
  lock.UnlockRead();
  EXPECT_EQ(lock.State(), 1) << "the outer hold is still there";
  EXPECT_EQ(lock.Writers(), 1);
  EXPECT_FALSE(writer.Written());
  lock.UnlockRead();
  writer.Join();
  EXPECT_TRUE(writer.Written());
  EXPECT_EQ(lock.State(), 0);
  EXPECT_EQ(lock.Writers(), 0);
}

TEST(RWLockThreaded, WaitingWriterHoldsBackNewSlotReaders) {
  CRWSynchroLiteRW lock(kLockSpinCount, true);
  ASSERT_TRUE(lock.LockRead(true));
  Writer writer(lock);
  YieldUntil([&] { return lock.Writers() == 1; });
  // Only readers hold, yet a new reader stands back: its try fails and
  // leaves the lock as it was; its waiting read gets in after the writer.
  std::atomic<int> tried{0};  // 1 in, 2 refused
  Gate goOn;
  bool writtenWhenIn = false;
  std::thread newcomer([&] {
    const bool in = lock.LockRead(false);
    tried = in ? 1 : 2;
    goOn.Wait();
    if (!in) lock.LockRead(true);
    writtenWhenIn = writer.Written();
    lock.UnlockRead();
  });
  YieldUntil([&] { return tried.load() != 0; });
  EXPECT_EQ(tried, 2) << "a new reader's try passed a waiting writer";
  EXPECT_EQ(lock.State(), tried == 2 ? 1 : 2);
  EXPECT_FALSE(writer.Written());
  goOn.Open();
  lock.UnlockRead();
  newcomer.join();
  writer.Join();
  EXPECT_TRUE(writtenWhenIn) << "the waiting writer went first";
  EXPECT_EQ(lock.State(), 0);
}

TEST(RWLockThreaded, NoSlotReadersKeepEnteringWhileWriterWaits) {
  CRWSynchroLiteRW lock(kLockSpinCount, false);
  ASSERT_TRUE(lock.LockRead(true));
  Writer writer(lock);
  YieldUntil([&] { return lock.Writers() == 1; });
  Gate leave;
  std::atomic<int> tried{0};  // 1 in, 2 refused
  std::thread reader([&] {
    const bool in = lock.LockRead(false);
    tried = in ? 1 : 2;
    if (!in) return;
    leave.Wait();
    lock.UnlockRead();
  });
  YieldUntil([&] { return tried.load() != 0; });
  if (tried != 1) {
    reader.join();
    FAIL() << "without a slot a reader passes a writer that only waits";
  }
  EXPECT_EQ(lock.State(), 2);
  lock.UnlockRead();
  EXPECT_EQ(lock.State(), 1) << "one reader still holds: the writer waits on";
  EXPECT_FALSE(writer.Written());
  leave.Open();
  reader.join();
  writer.Join();
  EXPECT_TRUE(writer.Written());
  EXPECT_EQ(lock.State(), 0);
}

// A bounded read gives up behind a writer that keeps the lock (whatever
// the time, the writer holds until the test lets it go), leaves no nesting
// behind, gets in once the writer is gone, and passes at once when this
// thread reads already or no writer is there.
TEST(RWLockThreaded, BoundedReadGivesUpBehindAWriter) {
  for (bool slot : {true, false}) {
    CRWSynchroLiteRW lock(kLockSpinCount, slot);
    ASSERT_TRUE(lock.LockReadWithin(0));
    EXPECT_TRUE(lock.LockReadWithin(10));
    EXPECT_EQ(lock.State(), slot ? 1 : 2);
    lock.UnlockRead();
    lock.UnlockRead();
    EXPECT_EQ(lock.State(), 0);

    Gate holding, release;
    std::thread writer([&] {
      lock.LockWrite(true);
      holding.Open();
      release.Wait();
      lock.UnlockWrite();
    });
    holding.Wait();
    EXPECT_FALSE(lock.LockReadWithin(0));
    EXPECT_FALSE(lock.LockReadWithin(30));
    EXPECT_EQ(lock.State(), -1);
    release.Open();
    writer.join();
    ASSERT_TRUE(lock.LockReadWithin(30));
    lock.UnlockRead();
    EXPECT_EQ(lock.State(), 0);

    // Behind a writer that lets go while the read waits: the read gets in.
    Gate holdingAgain, waiting;
    std::thread late([&] {
      lock.LockWrite(true);
      holdingAgain.Open();
      waiting.Wait();
      lock.UnlockWrite();
    });
    holdingAgain.Wait();
    std::atomic<bool> read{false};
    std::thread reader([&] {
      read = lock.LockReadWithin(INFINITE - 1);
      if (read) lock.UnlockRead();
    });
    waiting.Open();
    reader.join();
    late.join();
    EXPECT_TRUE(read.load());
    EXPECT_EQ(lock.State(), 0);
  }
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

    Gate holding, release;
    std::thread writer([&] {
      lock.LockWrite(true);
      holding.Open();
      release.Wait();
      lock.UnlockWrite();
    });
    holding.Wait();
    EXPECT_FALSE(lock.LockRead(false));
    EXPECT_FALSE(lock.LockWrite(false));
    EXPECT_EQ(lock.State(), -1);
    EXPECT_EQ(lock.Writers(), 1);
    release.Open();
    writer.join();
    // A failed read try left no nesting behind: one lock, one unlock.
    ASSERT_TRUE(lock.LockRead(true));
    lock.UnlockRead();
    EXPECT_EQ(lock.State(), 0);
  }
}

// A stream of readers that overlap: each leaves only once a later reader
// is in, so between them the lock is never free. A reader whose try is
// refused (a writer is ahead) says so and waits for the lock instead; from
// then on readers leave without waiting for a successor.
class ReaderStream {
 public:
  ReaderStream(CRWSynchroLiteBase& lock, int readers) : m_lock(lock) {
    for (int r = 0; r < readers; ++r) m_threads.emplace_back([this] { Run(); });
  }
  ~ReaderStream() { Stop(); }
  void Stop() {
    m_stop = true;
    for (std::thread& t : m_threads)
      if (t.joinable()) t.join();
  }
  int64_t Entries() const { return m_entries; }
  bool HeldBack() const { return m_heldBack; }
  // Reads of the guarded pair that found it torn, and held-back readers
  // that got in before the writer was through.
  int Faults() const { return m_faults; }
  int64_t a = 0, b = 0;              // written under the write lock only
  std::atomic<bool> written{false};  // set by the writer inside its tenure

 private:
  void Run() {
    while (!m_stop) {
      if (!m_lock.LockRead(false)) {
        m_heldBack = true;
        m_lock.LockRead(true);
        if (!written) ++m_faults;
      }
      if (a != b) ++m_faults;
      const int64_t mine = ++m_entries;
      while (m_entries == mine && !m_heldBack && !m_stop) std::this_thread::yield();
      m_lock.UnlockRead();
    }
  }

  CRWSynchroLiteBase& m_lock;
  std::atomic<bool> m_stop{false}, m_heldBack{false};
  std::atomic<int64_t> m_entries{0};
  std::atomic<int> m_faults{0};
  std::vector<std::thread> m_threads;
};

TEST(RWLockThreaded, WriterGetsInAgainstASteadyStreamOfReaders) {
  CRWSynchroLiteRW lock(kLockSpinCount, true);
  ReaderStream stream(lock, 3);
  YieldUntil([&] { return stream.Entries() >= 200; });
  EXPECT_FALSE(stream.HeldBack()) << "no writer yet: every try passes";
  std::thread writer([&] {
    lock.LockWrite(true);
    ++stream.a;
    stream.written = true;
    ++stream.b;
    lock.UnlockWrite();
  });
  // The readers never leave the lock free on their own; the writer gets in
  // only because new readers stand back while it waits. (Were they to pass
  // it, the stream would run on: it is stopped then, to let the writer in.)
  YieldUntil([&] { return lock.Writers() == 1 || stream.written; });
  const int64_t waiting = stream.Entries();
  YieldUntil([&] { return stream.HeldBack() || stream.written || stream.Entries() >= waiting + 1000; });
  EXPECT_TRUE(stream.HeldBack()) << "readers kept passing a waiting writer";
  if (!stream.HeldBack()) stream.Stop();
  writer.join();
  EXPECT_TRUE(stream.written);
  // The stream goes on after the writer.
  const int64_t after = stream.Entries();
  if (stream.HeldBack()) YieldUntil([&] { return stream.Entries() >= after + 50; });
  stream.Stop();
  EXPECT_EQ(stream.Faults(), 0);
  EXPECT_EQ(stream.a, 1);
  EXPECT_EQ(stream.b, 1);
  EXPECT_EQ(lock.State(), 0);
  EXPECT_EQ(lock.Writers(), 0);
}

// The contrast: without a slot the same stream keeps a waiting writer out
// for as long as it runs; the writer gets in only when the stream ends.
TEST(RWLockThreaded, WithoutSlotAStreamOfReadersHoldsTheWriterOff) {
  CRWSynchroLiteRW lock(kLockSpinCount, false);
  ReaderStream stream(lock, 3);
  YieldUntil([&] { return stream.Entries() >= 200; });
  std::thread writer([&] {
    lock.LockWrite(true);
    stream.written = true;
    lock.UnlockWrite();
  });
  YieldUntil([&] { return lock.Writers() == 1; });
  const int64_t waiting = stream.Entries();
  YieldUntil([&] { return stream.Entries() >= waiting + 200; });
  EXPECT_FALSE(stream.HeldBack());
  EXPECT_GT(lock.State(), 0) << "readers hold";
  EXPECT_FALSE(stream.written);
  stream.Stop();
  writer.join();
  EXPECT_TRUE(stream.written);
  EXPECT_EQ(lock.State(), 0);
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
