/*
 * Models a timer as a due time compared with the clock whenever its state is asked for; no thread
 * or system timer runs behind it. Arming, cancelling and the lookup of the handle happen under the
 * kernel lock.
 */
#include "platform/threads/waitable_timer.h"

#include "platform/base/last_error.h"
#include "platform/threads/kernel_object.h"

namespace {

class Timer : public kernel::Object {
 public:
  explicit Timer(bool manualReset) : m_manualReset(manualReset) {}
  // The query itself turns a reached due time into the signalled state. Disarming in the same step
  // makes one arming count once: after Consume an auto-reset timer stays unsignalled until armed
  // again.
  bool IsSignalled(kernel::Clock::time_point now) override {
    if (m_armed && now >= m_due) {
      m_armed = false;
      m_signalled = true;
    }
    return m_signalled;
  }
  void Consume() override {
    if (!m_manualReset) m_signalled = false;
  }
  std::optional<kernel::Clock::time_point> NextDue() const override {
    if (!m_armed) return std::nullopt;
    return m_due;
  }
  void Arm(kernel::Clock::time_point due) {
    m_signalled = false;
    m_armed = true;
    m_due = due;
  }
  void Cancel() { m_armed = false; }

 private:
  bool m_manualReset;
  bool m_signalled = false;
  bool m_armed = false;
  kernel::Clock::time_point m_due{};
};

Timer* FindTimer(HANDLE handle) {
  Timer* timer = kernel::FindAs<Timer>(handle);
  if (!timer) SetLastError(ERROR_INVALID_HANDLE);
  return timer;
}

}  // namespace

HANDLE CreateWaitableTimerW(SECURITY_ATTRIBUTES*, BOOL manualReset, LPCWSTR name) {
  if (name && name[0]) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return kernel::Register(new Timer(manualReset != FALSE));
}

BOOL SetWaitableTimer(HANDLE handle, const LONGLONG* dueTime, LONG periodMs, void* completion, void*, BOOL) {
  if (!dueTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (*dueTime > 0 || periodMs != 0 || completion) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // 100-ns units to nanoseconds, capped at about a century so that the due
  // time stays inside the clock's range.
  const LONGLONG maxUnits = 31'536'000'000'000'000LL;
  // Only values up to 0 get here. The cap is tested before negating because the lowest LONGLONG
  // has no positive counterpart. Example: -10,000 gives 10,000 units, or 1,000,000 ns, so the
  // timer is due in 1 ms.
  const LONGLONG relative = *dueTime < -maxUnits ? maxUnits : -*dueTime;
  kernel::Guard guard(kernel::Lock());
  Timer* timer = FindTimer(handle);
  if (!timer) return FALSE;
  timer->Arm(kernel::Clock::now() + std::chrono::nanoseconds(relative * 100));
  // Its waiters sleep until the old due time: they take the new one.
  kernel::Notify(timer);
  return TRUE;
}

BOOL CancelWaitableTimer(HANDLE handle) {
  kernel::Guard guard(kernel::Lock());
  Timer* timer = FindTimer(handle);
  if (!timer) return FALSE;
  timer->Cancel();
  return TRUE;
}
