/*
 * Pins down the Windows-style primitives from platform/win.h: HRESULT values, the per-thread last
 * error, GUID text, BSTR strings, critical sections and interlocked operations. The tests share no
 * objects with each other and mostly compare exact return values. Where a thread is needed, it is
 * joined before its results are read.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win.h"

TEST(HResult, FromWin32KeepsWindowsValues) {
  // The low 16 bits carry the Win32 code and the upper half marks a failure: 1168 (0x490) becomes
  // 0x80070490.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), MakeHr(0x80070490u));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_INDEX), MakeHr(0x80070585u));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), MakeHr(0x80070002u));
  // Zero has to pass through unchanged; with the 0x80070000 bits added, success would read as a
  // failure.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
  EXPECT_TRUE(FAILED(E_INVALIDARG));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

TEST(HResult, BarrierMapsExceptions) {
  EXPECT_EQ(HResultBarrier([]() -> HRESULT { ThrowHr(E_POINTER); }), E_POINTER);
  EXPECT_EQ(HResultBarrier([]() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
  EXPECT_EQ(HResultBarrier([]() -> HRESULT { throw 5; }), E_FAIL);
  // Success codes other than S_OK also pass through as they are.
  EXPECT_EQ(HResultBarrier([] { return S_FALSE; }), S_FALSE);
}

TEST(LastError, IsPerThread) {
  SetLastError(42);
  // Starts at 1, so the 0 below can only come from the new thread's own last error.
  DWORD other = 1;
  std::thread([&] { other = GetLastError(); }).join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), 42u);
}

TEST(Guid, RegistryTextRoundTrip) {
  const GUID g = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  OLECHAR text[39];
  // The text is 38 characters, braces included, and the count returned adds the terminator. A
  // buffer of 38 is therefore one too small and yields 0.
  ASSERT_EQ(StringFromGUID2(g, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{01234567-89AB-CDEF-0123-456789ABCDEF}");
  EXPECT_EQ(StringFromGUID2(g, text, 38), 0);
  GUID back{};
  ASSERT_EQ(CLSIDFromString(u"{01234567-89ab-cdef-0123-456789abcdef}", &back), S_OK);
  EXPECT_EQ(back, g);
}

TEST(Guid, ParseRejectsMalformed) {
  GUID g{};
  // In order: empty, no braces, one digit short, one digit too many, a hyphen moved while the
  // length stays 38, and a digit that isn't hex.
  for (const char16_t* bad : {u"", u"01234567-89AB-CDEF-0123-456789ABCDEF", u"{01234567-89AB-CDEF-0123-456789ABCDE}",
                              u"{01234567-89AB-CDEF-0123-456789ABCDEFF}", u"{0123456789AB-CDEF-0123-456789ABCDEF-}",
                              u"{0123456G-89AB-CDEF-0123-456789ABCDEF}"}) {
    EXPECT_EQ(CLSIDFromString(bad, &g), CO_E_CLASSSTRING) << std::u16string(bad).size();
  }
  EXPECT_EQ(CLSIDFromString(nullptr, &g), CO_E_CLASSSTRING);
}

TEST(Bstr, NullAndEmptyStayDistinct) {
  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  EXPECT_EQ(empty[0], 0);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(empty);
  SysFreeString(nullptr);
}

TEST(Bstr, LengthPrefixAndEmbeddedZeros) {
  const OLECHAR raw[] = {u'a', 0, u'b'};
  BSTR s = SysAllocStringLen(raw, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringByteLen(s), 6u);
  EXPECT_EQ(s[2], u'b');
  EXPECT_EQ(s[3], 0);
  // s + 2 points at the 'b', so the text must be copied before the old block is freed.
  ASSERT_TRUE(SysReAllocString(&s, s + 2));  // source inside the old string
  EXPECT_EQ(std::u16string(s), u"b");
  SysFreeString(s);
  BSTR odd = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(SysStringByteLen(odd), 3u);
  // Three bytes hold one whole two-byte character, so the character length rounds down.
  EXPECT_EQ(SysStringLen(odd), 1u);
  SysFreeString(odd);
}

TEST(CriticalSectionThreaded, RecursiveAndExclusive) {
  CriticalSection cs;
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter());  // the owner enters again
  bool otherGot = true;
  std::thread([&] { otherGot = cs.TryEnter(); }).join();
  EXPECT_FALSE(otherGot);
  // One Leave for each successful entry; with one missing, the workers below would wait forever.
  cs.Leave();
  cs.Leave();

  int counter = 0;
  volatile LONG atomicCounter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        CriticalSectionLock lock(cs);
        // A plain int guarded by the lock alone: 4 threads times 2000 rounds give 8000 only if no
        // increment is lost.
        ++counter;
        InterlockedIncrement(&atomicCounter);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(counter, 8000);
  EXPECT_EQ(InterlockedRead(&atomicCounter), 8000);
}

// A lock that adopts an entered section leaves it once, also when an exception passes.
TEST(CriticalSectionThreaded, AdoptingLockLeavesOnceOnThrow) {
  CriticalSection cs;
  ASSERT_TRUE(cs.TryEnter());
  try {
    CriticalSectionLock held(cs, std::adopt_lock);
    throw 1;
  } catch (int) {
  }
  // Asked from another thread, because this one could enter again even if it still owned the
  // section.
  bool otherGot = false;
  std::thread([&] {
    otherGot = cs.TryEnter();
    if (otherGot) cs.Leave();
  }).join();
  EXPECT_TRUE(otherGot);
}

TEST(Interlocked, CompareExchangeReturnsPrevious) {
  volatile LONG v = 5;
  // The comparand 4 doesn't match 5, so nothing is stored; the second call matches and stores 9.
  EXPECT_EQ(InterlockedCompareExchange(&v, 9, 4), 5);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(InterlockedCompareExchange(&v, 9, 5), 5);
  EXPECT_EQ(v, 9);
  // Returns the value before adding, 9, and leaves 12; the decrement returns the value after, 11.
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
  EXPECT_EQ(InterlockedDecrement(&v), 11);
}
