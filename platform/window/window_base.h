#pragma once
// KWindowBase<T>: a window that lives on a window thread of its own (the
// preview window and the hidden DirectSound window). The thread registers
// T's class once, makes the window, signals readiness through its wake
// event and runs the message loop until the window is closed or destroyed,
// or the thread is stopped. Mouse and keyboard input goes to the forward
// window when there is one and never reaches the default procedure.
//
// A derived class stops the window thread in its own destructor
// (StopWindowThread): the thread calls this object's virtual operations.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/threads/worker_thread.h"
#include "platform/com/apartment.h"
#include "platform/threads/event.h"
#include "platform/window/window.h"

template <class T>
class KWindowBase {
 public:
  static constexpr LONG kDefaultStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  static constexpr DWORD kDefaultExStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;

  KWindowBase() = default;
  KWindowBase(const KWindowBase&) = delete;
  KWindowBase& operator=(const KWindowBase&) = delete;

  // Handles message map 0; true when the message was handled (result set).
  virtual BOOL ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                    DWORD mapId) {
    result = 0;
    if (mapId != 0) return FALSE;
    if (message == WM_CLOSE) {
      DestroyWindow(hwnd);
      return TRUE;
    }
    if (message == WM_SETCURSOR) {
      if (LOWORD(static_cast<uintptr_t>(lParam)) != HTCLIENT) return FALSE;
      if (m_bCursorShown.load()) {
        const HCURSOR cursor = m_hCursor.load();
        if (!cursor) return FALSE;
        ::SetCursor(cursor);
        result = TRUE;
        return TRUE;
      }
      const HCURSOR active = ::SetCursor(nullptr);
      HCURSOR none = nullptr;
      m_hCursor.compare_exchange_strong(none, active);
      result = TRUE;
      return TRUE;
    }
    if ((message >= WM_MOUSEMOVE && message <= WM_MOUSELAST) || (message >= WM_KEYDOWN && message <= WM_KEYLAST)) {
      if (const HWND forward = m_hWndForward.load()) PostMessageW(forward, message, wParam, lParam);
      return TRUE;
    }
    return FALSE;
  }

  virtual ~KWindowBase() {
    // 10 s while handling this thread's messages, then without limit.
    if (FAILED(StopWindowThread(10'000, true))) StopWindowThread(INFINITE, false);
  }

  virtual WNDPROC GetWindowProc() { return &KWindowBase::StartWindowProc; }

  virtual void OnFinalMessage(HWND) {}

  // Makes the window on a new window thread when there is none and waits
  // until it is ready; E_UNEXPECTED when there is still no window.
  HRESULT EnsureWindow() {
    if (!IsWindow(m_hWnd.load())) {
      if (WorkerThreadState(&m_thread) != 0) StopWindowThread(INFINITE, false);
      if (SUCCEEDED(StartWorkerThread(&m_thread, this, &KWindowBase::WindowThreadLoop, 0))) {
        HANDLE ready = nullptr;
        {
          CriticalSectionLock lock(&m_thread.m_cs);
          ready = m_thread.m_hWake;
        }
        if (ready) WaitForSingleObject(ready, INFINITE);
      }
    }
    return m_hWnd.load() ? S_OK : E_UNEXPECTED;
  }

  // Ends the window thread. The quit message ends a loop that waits in
  // GetMessageW, where the wake event alone would not reach it.
  HRESULT StopWindowThread(DWORD timeoutMs, bool pumpMessages) {
    DWORD id = 0;
    {
      CriticalSectionLock lock(&m_thread.m_cs);
      id = m_thread.m_hThread ? m_thread.m_dwThreadId : 0;
    }
    if (id) PostThreadMessageW(id, WM_QUIT, 0, 0);
    const HRESULT hr = StopThread(&m_thread, timeoutMs, false, pumpMessages);
    // The thread may have ended on the quit message before the stop looked.
    return hr == S_FALSE && id ? S_OK : hr;
  }

  std::atomic<HWND> m_hWnd{nullptr};
  WNDPROC m_pfnSuperWindowProc = DefWindowProcW;
  WorkerThread m_thread;
  std::atomic<HCURSOR> m_hCursor{nullptr};
  std::atomic<bool> m_bCursorShown{true};
  std::atomic<HWND> m_hWndForward{nullptr};

 private:
  static LRESULT StartWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KWindowBase* self = nullptr;
    if (message == WM_CREATE) {
      self = static_cast<KWindowBase*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->m_hWnd.store(hwnd);
    } else {
      self = reinterpret_cast<KWindowBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (!self->ProcessWindowMessage(hwnd, message, wParam, lParam, result, 0))
      result = CallWindowProcW(self->m_pfnSuperWindowProc, hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      self->m_hWnd.store(nullptr);
      self->OnFinalMessage(hwnd);
    }
    return result;
  }

  // T's class, registered by the first window thread that needs it (again
  // after a failed registration).
  static LPCWSTR ClassName() {
    static std::mutex mutex;
    static ATOM atom = 0;
    static std::u16string name;
    std::lock_guard<std::mutex> guard(mutex);
    if (!atom) {
      char text[48];
      std::snprintf(text, sizeof(text), "KWindow:%p", static_cast<const void*>(&atom));
      name.assign(text, text + std::char_traits<char>::length(text));
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
      wc.lpfnWndProc = &KWindowBase::StartWindowProc;
      wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW));
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
      wc.lpszClassName = name.c_str();
      atom = RegisterClassExW(&wc);
    }
    return atom ? name.c_str() : nullptr;
  }

  static DWORD WindowThreadLoop(void* owner) {
    auto* self = static_cast<KWindowBase*>(owner);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HWND hwnd = nullptr;
    if (LPCWSTR cls = ClassName())
      hwnd = CreateWindowExW(kDefaultExStyle, cls, u"Holvane Window", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                             nullptr, nullptr, self);
    // Ready, whether or not there is a window.
    SetEvent(self->m_thread.m_hWake);
    if (!hwnd) {
      CoUninitialize();
      return static_cast<DWORD>(E_UNEXPECTED);
    }
    MSG msg;
    while (self->m_thread.m_bRun.load()) {
      if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (msg.message == WM_CLOSE) break;
      // Also when the window went with its host: nothing would end the
      // loop otherwise.
      if (!self->m_hWnd.load()) break;
    }
    // A window never outlives its thread.
    if (IsWindow(hwnd) && GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId()) DestroyWindow(hwnd);
    self->m_hWnd.store(nullptr);
    CoUninitialize();
    return S_OK;
  }
};
