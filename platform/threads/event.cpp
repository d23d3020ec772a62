/*
 * Implements events on top of the shared kernel object model. An unnamed event is registered as an
 * Event; a named one is left to the named-event code. Setting and resetting both go through
 * SetState, which changes the state under the object lock and notifies waiters only when
 * signalling.
 */
#include "platform/threads/event.h"

#include "platform/base/last_error.h"
#include "platform/sync/named_event.h"
#include "platform/threads/kernel_object.h"

namespace {

class Event : public kernel::Object {
 public:
  Event(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}
  bool IsSignalled(kernel::Clock::time_point) override { return m_signalled; }
  void Consume() override {
    if (!m_manualReset) m_signalled = false;
  }
  void Set(bool signalled) {
    // Counts only the change from reset to set. WaitObjects compares this count with its starting
    // value, so a set followed at once by a reset still releases a wait for any one object.
    if (signalled && m_manualReset && !m_signalled) ++m_releases;
    m_signalled = signalled;
  }
  uint64_t ReleaseCount() const override { return m_releases; }

 private:
  bool m_manualReset;
  bool m_signalled;
  uint64_t m_releases = 0;
};

BOOL SetState(HANDLE handle, bool signalled) {
  kernel::Guard guard(kernel::Lock());
  Event* event = kernel::FindAs<Event>(handle);
  // A handle that is no Event here may belong to a named event, so that is tried before failing.
  if (!event && SetNamedEventState(handle, signalled)) return TRUE;
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->Set(signalled);
  if (signalled) kernel::Notify(event);
  return TRUE;
}

}  // namespace

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  if (name && name[0]) return CreateNamedEventObject(manualReset != FALSE, initialState != FALSE, name);
  return kernel::Register(new Event(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) { return SetState(event, true); }
BOOL ResetEvent(HANDLE event) { return SetState(event, false); }
