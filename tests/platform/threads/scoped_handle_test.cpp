/*
 * Checks that ScopedHandle closes its handle exactly when it should: on leaving scope or on a
 * reset, but not after a detach or a move. Ownership is seen from outside, since SetEvent works
 * only on an open handle and a second CloseHandle must fail.
 */
#include "platform/threads/scoped_handle.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/base/last_error.h"
#include "platform/threads/event.h"

namespace {

// A handle is still open when the system can signal it.
bool IsOpen(HANDLE h) { return SetEvent(h) != FALSE; }

HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

TEST(ScopedHandle, ClosesWhenItGoes) {
  HANDLE h = NewEvent();
  ASSERT_NE(h, nullptr);
  {
    ScopedHandle held(h);
    EXPECT_TRUE(held.IsValid());
    EXPECT_EQ(held.Get(), h);
    EXPECT_TRUE(IsOpen(h));
  }
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(ScopedHandle, DetachHandsTheHandleOver) {
  HANDLE h = NewEvent();
  ASSERT_NE(h, nullptr);
  {
    ScopedHandle held(h);
    EXPECT_EQ(held.Detach(), h);
    EXPECT_FALSE(held.IsValid());
  }
  // After Detach the destructor has nothing to close, so the caller has to close the handle.
  EXPECT_TRUE(IsOpen(h));
  EXPECT_TRUE(CloseHandle(h));
}

TEST(ScopedHandle, MoveLeavesOneOwner) {
  HANDLE h = NewEvent();
  ASSERT_NE(h, nullptr);
  ScopedHandle a(h);
  ScopedHandle b(std::move(a));
  EXPECT_FALSE(a.IsValid());
  EXPECT_EQ(b.Get(), h);
  ScopedHandle c;
  c = std::move(b);
  EXPECT_EQ(c.Get(), h);
  EXPECT_TRUE(IsOpen(h));
  c.Reset();
  EXPECT_FALSE(c.IsValid());
  EXPECT_FALSE(CloseHandle(h));
}

TEST(ScopedHandle, ResetClosesTheOldHandleOnly) {
  HANDLE first = NewEvent();
  HANDLE second = NewEvent();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ScopedHandle held(first);
  held.Reset(first);  // the same handle again stays open
  EXPECT_TRUE(IsOpen(first));
  // Replacing the handle closes first; second stays owned by held, which closes it at the end of
  // the test.
  held.Reset(second);
  EXPECT_FALSE(CloseHandle(first));
  EXPECT_TRUE(IsOpen(second));
}

TEST(ScopedHandle, InvalidValuesAreNotClosed) {
  for (HANDLE h : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    ScopedHandle held(h);
    EXPECT_FALSE(held.IsValid());
    EXPECT_FALSE(static_cast<bool>(held));
    // Trying to close either value would set ERROR_INVALID_HANDLE, so the error is zeroed first to
    // make such an attempt visible.
    SetLastError(0);
    held.Reset();
    EXPECT_EQ(GetLastError(), 0u);  // no close was tried
  }
}

}  // namespace
