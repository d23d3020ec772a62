#pragma once
// Window-test helpers: a recording window class and a thread that owns
// windows and runs their message loop.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/threads/thread.h"
#include "platform/window/window.h"

namespace window_test {

struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};

// Every window of the "Recorder" class logs its messages here.
inline std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
inline std::vector<Seen>& Log() {
  static std::vector<Seen> log;
  return log;
}
inline std::vector<Seen> TakeLog() {
  std::lock_guard<std::mutex> guard(LogMutex());
  std::vector<Seen> out;
  out.swap(Log());
  return out;
}
inline std::vector<UINT> Messages(const std::vector<Seen>& log, HWND hwnd) {
  std::vector<UINT> out;
  for (const Seen& s : log)
    if (s.hwnd == hwnd) out.push_back(s.message);
  return out;
}

// A WM_CREATE answer of -1 when the creation parameter says so.
inline LRESULT RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard<std::mutex> guard(LogMutex());
    Log().push_back({hwnd, message, wParam, lParam, GetCurrentThreadId()});
  }
  if (message == WM_CREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    if (cs->lpCreateParams && *static_cast<int*>(cs->lpCreateParams) == -1) return -1;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

inline const char16_t* kRecorder = u"Recorder";

inline void RegisterRecorder(HCURSOR cursor = nullptr) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = RecorderProc;
  wc.hCursor = cursor;
  wc.lpszClassName = kRecorder;
  RegisterClassExW(&wc);
}

inline HWND MakeWindow(HWND parent, RECT r, LONG style = 0, void* param = nullptr) {
  return CreateWindowExW(0, kRecorder, u"test", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                         nullptr, nullptr, param);
}

// A thread that runs a message loop; work given to Run happens on it.
class LoopThread {
 public:
  LoopThread() {
    std::promise<DWORD> id;
    auto ready = id.get_future();
    thread_ = std::thread([this, &id] {
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
      id.set_value(GetCurrentThreadId());
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_APP && !msg.hwnd) {
          (*reinterpret_cast<std::function<void()>*>(msg.lParam))();
          continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    });
    id_ = ready.get();
  }
  ~LoopThread() {
    PostThreadMessageW(id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  DWORD Id() const { return id_; }
  // Runs fn on the loop thread and waits for it.
  void Run(std::function<void()> fn) {
    std::promise<void> done;
    auto finished = done.get_future();
    std::function<void()> work = [&] {
      fn();
      done.set_value();
    };
    if (!PostThreadMessageW(id_, WM_APP, 0, reinterpret_cast<LPARAM>(&work))) return;
    finished.wait();
  }
  // Lets the loop handle everything queued so far.
  void Drain() {
    Run([] {});
  }

 private:
  std::thread thread_;
  DWORD id_ = 0;
};

}  // namespace window_test
