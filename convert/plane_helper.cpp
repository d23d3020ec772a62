#include "convert/plane_helper.h"

#include <new>

#include "platform/com/apartment.h"
#include "platform/threads/event.h"

PlaneHelper::~PlaneHelper() { Stop(); }

DWORD PlaneHelper::Proc(void* arg) {
  auto* self = static_cast<PlaneHelper*>(arg);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  while (self->m_thread.m_bRun.load()) {
    WaitForSingleObject(self->m_thread.m_hWake, INFINITE);
    if (!self->m_thread.m_bRun.load()) break;
    if (self->m_task) {
      // The caller waits for the done event: nothing may leave this thread.
      try {
        self->m_result = self->m_task(self->m_context);
      } catch (const std::bad_alloc&) {
        self->m_result = E_OUTOFMEMORY;
      } catch (...) {
        self->m_result = E_FAIL;
      }
    }
    SetEvent(self->m_done.Get());
  }
  CoUninitialize();
  return 0;
}

HRESULT PlaneHelper::Ensure() {
  if (!m_done.IsValid()) {
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!done) return HResultOfLastError();
    HandleHolderAssign(&m_done, done);
  }
  if (WorkerThreadState(&m_thread) == 1) return S_OK;
  return StartWorkerThread(&m_thread, this, Proc, 0);
}

bool PlaneHelper::Start(Task task, void* context) {
  if (!task || FAILED(Ensure())) return false;
  m_task = task;
  m_context = context;
  m_result = S_OK;
  ResetEvent(m_done.Get());
  if (!WakeWorkerThread(&m_thread, nullptr)) return false;
  return true;
}

HRESULT PlaneHelper::Join() {
  WaitForSingleObject(m_done.Get(), INFINITE);
  m_task = nullptr;
  return m_result;
}

void PlaneHelper::Stop() { StopThread(&m_thread, INFINITE, false, false); }
