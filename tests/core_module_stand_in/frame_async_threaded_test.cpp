// The frames' asynchronous work: "_async_call_" conversions and transitions
// return at once and call their caller back on the module's worker; the
// wait, copies and overlays of the picture come after that work.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "frame_test_support.h"
#include "core_module_stand_in/core_module.h"

namespace {

// A door the test opens: the callbacks wait at it, so that the test knows
// the call returned before its work ran, whatever the machine's load.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_open = true;
    }
    m_changed.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return m_open; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_open = false;
};

// Fills the given output frame's picture with a byte, behind the gate.
class GatedConverter final : public IZTConverter, public IKAsyncTransitionCaller {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IZTConverter) {
      *ppv = static_cast<IZTConverter*>(this);
    } else if (riid == IID_IKAsyncTransitionCaller) {
      *ppv = static_cast<IKAsyncTransitionCaller*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT ConverterFrameConvert(BSTR line, IZTFrame* in, K_AV_PROPS*, IZTFrame** out, int32_t* rest, BSTR) override {
    gate.Pass();
    thread = std::this_thread::get_id();
    task = static_cast<int>(::gettid());
    seenLine = line ? std::u16string(line) : u"(null)";
    seenWord = rest ? *rest : -1;
    // The source is still alive though the test let go of it.
    sourceFirstByte = in ? FirstByte(in) : -1;
    Fill(*out);
    return result;
  }
  HRESULT ConverterReset(BSTR) override { return S_OK; }

  HRESULT AsyncTransitionMake(BSTR line, IZTFrame* from, IZTFrame* to, double position, IZTFrame** output,
                              BSTR transition, BSTR props) override {
    gate.Pass();
    thread = std::this_thread::get_id();
    seenLine = line ? std::u16string(line) : u"(null)";
    seenTransition = transition ? std::u16string(transition) : u"(null)";
    seenProps = props ? std::u16string(props) : u"(null)";
    seenPosition = position;
    sourceFirstByte = from ? FirstByte(from) : -1;
    seenTo = to;
    Fill(*output);
    return result;
  }

  static int FirstByte(IZTFrame* f) {
    int64_t address = 0;
    f->ZTVideoGetBytes(nullptr, &address);
    return address ? *reinterpret_cast<const uint8_t*>(address) : -1;
  }
  void Fill(IZTFrame* f) const {
    int32_t bytes = 0;
    int64_t address = 0;
    f->ZTVideoGetBytes(&bytes, &address);
    if (address) std::memset(reinterpret_cast<void*>(address), fill, static_cast<size_t>(bytes));
  }

  Gate gate;
  uint8_t fill = 0x5A;
  HRESULT result = S_OK;
  std::thread::id thread;
  std::atomic<int> task{0};  // the kernel's id of the thread the work ran on
  std::u16string seenLine, seenTransition, seenProps;
  int32_t seenWord = 0;
  double seenPosition = 0;
  int sourceFirstByte = 0;
  IZTFrame* seenTo = nullptr;
};

struct FrameAsyncThreaded : FrameTestBase {
  void SetUp() override {
    ASSERT_EQ(service->QueryInterface(IID_IKCoreAsyncCallers, callers.PutVoid()), S_OK);
    ASSERT_EQ(callers->AsyncCallerSwap(static_cast<IZTConverter*>(&gated), nullptr), S_OK);
  }
  void TearDown() override { callers->AsyncCallerSwap(nullptr, nullptr); }

  bool AllBytes(IZTFrame* f, uint8_t value) {
    int32_t bytes = 0;
    int64_t address = 0;
    f->ZTVideoGetBytes(&bytes, &address);
    const auto* p = reinterpret_cast<const uint8_t*>(address);
    for (int32_t i = 0; i < bytes; ++i)
      if (p[i] != value) return false;
    return bytes > 0;
  }

  GatedConverter gated;
  ComPtr<IKCoreAsyncCallers> callers;
};

TEST_F(FrameAsyncThreaded, ConversionRunsOnTheWorkerAndTheWaitGivesItsResult) {
  LiveCountsCheck counts(service.Get());
  ComPtr<IZTFrame> target = Make(VideoOf(eZTCC_UYVY, 32, 8));
  BstrText async(u"_async_call_"), line(u"line 7");
  gated.result = static_cast<HRESULT>(0x80070428);
  {
    ComPtr<IZTFrame> source = Make(VideoOf(eZTCC_UYVY, 64, 16), u"solid_color=blue");
    IZTFrame* in = source.Get();
    // Returns while the callback is still held at the gate.
    ASSERT_EQ(target->ZTConvert(nullptr, &in, 0x00010004, async, line), S_OK);
    EXPECT_EQ(in, source.Get());
  }
  EXPECT_EQ(gated.seenWord, 0);  // nothing ran yet
  gated.gate.Open();
  EXPECT_EQ(target->ZTWaitAsync(), gated.result);
  EXPECT_NE(gated.thread, std::this_thread::get_id());
  EXPECT_EQ(gated.seenLine, u"line 7");
  EXPECT_EQ(gated.seenWord, 0x00010004);
  EXPECT_EQ(gated.sourceFirstByte, 240);  // UYVY blue: Cb first; the frame was held for the work
  EXPECT_TRUE(AllBytes(target.Get(), 0x5A));
  // The result stays for later waits; a frame without work answers S_OK.
  EXPECT_EQ(target->ZTWaitAsync(), gated.result);
  EXPECT_EQ(Make(VideoOf(eZTCC_UYVY, 8, 2))->ZTWaitAsync(), S_OK);
}

TEST_F(FrameAsyncThreaded, TransitionCallsBackOnTheWorker) {
  LiveCountsCheck counts(service.Get());
  ComPtr<IZTFrame> output = Make(VideoOf(eZTCC_RGB32, 16, 4));
  ComPtr<IZTFrame> second = Make(VideoOf(eZTCC_RGB32, 16, 4));
  BstrText async(u"_async_call_"), line(u"t"), name(u"Barn");
  IZTFrame* seenSecond = second.Get();
  int firstByte = -2;
  {
    ComPtr<IZTFrame> first = Make(VideoOf(eZTCC_RGB32, 16, 4), u"solid_color=red");
    firstByte = GatedConverter::FirstByte(first.Get());
    IZTFrame* holder = second.Get();
    ASSERT_EQ(output->ZTTransition(first.Get(), &holder, 0.25, name, async, line), S_OK);
    EXPECT_EQ(holder, second.Get());
    second.Reset();  // the work holds what it passes
  }
  gated.gate.Open();
  EXPECT_EQ(output->ZTWaitAsync(), S_OK);
  EXPECT_NE(gated.thread, std::this_thread::get_id());
  EXPECT_EQ(gated.seenLine, u"t");
  EXPECT_EQ(gated.seenTransition, u"Barn");
  EXPECT_EQ(gated.seenProps, u"_async_call_");
  EXPECT_EQ(gated.seenPosition, 0.25);
  EXPECT_EQ(gated.seenTo, seenSecond);
  EXPECT_EQ(gated.sourceFirstByte, firstByte);
  EXPECT_TRUE(AllBytes(output.Get(), 0x5A));
}

TEST_F(FrameAsyncThreaded, CopiesAndOverlaysComeAfterThePendingWork) {
  LiveCountsCheck counts(service.Get());
  ComPtr<IZTFrame> target = Make(VideoOf(eZTCC_RGB32, 16, 4));
  ComPtr<IZTFrame> source = Make(VideoOf(eZTCC_RGB32, 16, 4));
  ComPtr<IZTFrame> shared;  // shares the picture: waits for the same work
  ASSERT_EQ(target->ZTClone(shared.Put(), eKFC_VideoRef, eZTCC_Default), S_OK);
  BstrText async(u"_async_call_");
  IZTFrame* in = source.Get();
  ASSERT_EQ(target->ZTConvert(nullptr, &in, 4, async, nullptr), S_OK);
  // A copy and an overlay made on other threads while the work is held;
  // each must see the work's bytes, never the zeros before it.
  ComPtr<IZTFrame> copy;
  ComPtr<IZTFrame> over = Make(VideoOf(eZTCC_RGB32, 16, 4), u"solid_color=0x00000000");
  HRESULT copied = E_FAIL, overlaid = E_FAIL;
  std::thread copier([&] { copied = target->ZTClone(copy.Put(), eKFC_Video, eZTCC_Default); });
  std::thread overlayer([&] { overlaid = over->ZTOverlay(target.Get(), nullptr, 0, 0, 1.0, nullptr, nullptr); });
  gated.gate.Open();
  copier.join();
  overlayer.join();
  ASSERT_EQ(copied, S_OK);
  ASSERT_EQ(overlaid, S_OK);
  EXPECT_TRUE(AllBytes(copy.Get(), 0x5A));
  EXPECT_TRUE(AllBytes(over.Get(), 0x5A));
  EXPECT_EQ(shared->ZTWaitAsync(), S_OK);
}

// The worker runs while items wait: with its queue done it ends, and the
// next item starts another, so a host that has waited for its work is left
// no thread of the module.
TEST_F(FrameAsyncThreaded, TheWorkerEndsWithItsQueueAndTheNextItemStartsAnother) {
  LiveCountsCheck counts(service.Get());
  gated.gate.Open();
  BstrText async(u"_async_call_");
  for (int round = 0; round < 2; ++round) {
    ComPtr<IZTFrame> source = Make(VideoOf(eZTCC_UYVY, 8, 2));
    ComPtr<IZTFrame> target = Make(VideoOf(eZTCC_UYVY, 8, 2));
    IZTFrame* in = source.Get();
    gated.task = 0;
    ASSERT_EQ(target->ZTConvert(nullptr, &in, 0, async, nullptr), S_OK) << round;
    ASSERT_EQ(target->ZTWaitAsync(), S_OK) << round;
    EXPECT_TRUE(AllBytes(target.Get(), 0x5A)) << round;
    const int task = gated.task;
    ASSERT_NE(task, 0);
    ASSERT_NE(task, static_cast<int>(::gettid()));
    // Its end is not announced: the task list is read until it has left,
    // within a bound no loaded machine comes near.
    const std::string path = "/proc/self/task/" + std::to_string(task);
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
      ended = ::access(path.c_str(), F_OK) != 0;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended) << "the worker is still running with nothing to do; round " << round;
  }
}

// Until the thread of the kernel's id has left, within a bound no loaded machine comes near.
bool TaskEnds(int task) {
  const std::string path = "/proc/self/task/" + std::to_string(task);
  for (int i = 0; i < 1000; ++i) {
    if (::access(path.c_str(), F_OK) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A host whose process ends without its exit handlers (as a child after
// fork does, with _exit), once its asynchronous work is done and the worker
// has ended: no statics of the module run then, so an ended worker must
// have been joined or detached already. A thread sanitizer reports one that
// was not and fails the process.
ZT_CHILD_BODY(AsyncWorkThenExitWithoutHandlers) {
  bool ok = false;
  {
    ComPtr<IKFrameService> service = LinkedCoreService();
    ComPtr<IZTFactory> factory = QueryAs<IZTFactory>(service.Get());
    ComPtr<IKCoreAsyncCallers> callers;
    GatedConverter gated;
    gated.gate.Open();
    if (factory && SUCCEEDED(service->QueryInterface(IID_IKCoreAsyncCallers, callers.PutVoid())) &&
        SUCCEEDED(callers->AsyncCallerSwap(static_cast<IZTConverter*>(&gated), nullptr))) {
      K_AV_PROPS props{};
      props.vidProps = VideoOf(eZTCC_UYVY, 8, 2);
      ComPtr<IZTFrame> source, target;
      factory->ZTFrameCreateFromMem(&props, 0, 0, 0, source.Put(), nullptr);
      factory->ZTFrameCreateFromMem(&props, 0, 0, 0, target.Put(), nullptr);
      BstrText async(u"_async_call_");
      IZTFrame* in = source.Get();
      ok = source && target && target->ZTConvert(nullptr, &in, 0, async, nullptr) == S_OK &&
           target->ZTWaitAsync() == S_OK && gated.task != 0;
      callers->AsyncCallerSwap(nullptr, nullptr);
      ok = ok && TaskEnds(gated.task);
    }
  }
  std::fflush(nullptr);
  ::_exit(ok ? 0 : 1);
}

TEST_F(FrameAsyncThreaded, AProcessEndingWithoutExitHandlersLeavesNoWorkerUnjoined) {
  EXPECT_TRUE(WaitChild(StartChild("AsyncWorkThenExitWithoutHandlers", ""))) << "the child process failed";
}

// A host of the shared object: work still queued holds the module, which
// says it cannot unload; once the work is done and everything released it
// can, and it unloads leaving nothing behind (a leak checker sees the
// process end with its exit handlers).
ZT_CHILD_BODY(AsyncWorkThenUnload) {
  bool ok = false;
  const std::string path = Utf16ToUtf8(CoreModulePath());
  HMODULE module = LoadLibraryW(CoreModulePath().c_str());
  auto getClassObject =
      reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(GetProcAddress(module, "DllGetClassObject"));
  auto canUnload = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllCanUnloadNow"));
  GatedConverter gated;
  if (getClassObject && canUnload) {
    ComPtr<IClassFactory> classObject;
    ComPtr<IKFrameService> service;
    ComPtr<IKCoreAsyncCallers> callers;
    if (SUCCEEDED(getClassObject(CLSID_KFrameService, IID_IClassFactory, classObject.PutVoid())) &&
        SUCCEEDED(classObject->CreateInstance(nullptr, IID_IKFrameService, service.PutVoid())) &&
        SUCCEEDED(service->QueryInterface(IID_IKCoreAsyncCallers, callers.PutVoid())) &&
        SUCCEEDED(callers->AsyncCallerSwap(static_cast<IZTConverter*>(&gated), nullptr))) {
      ComPtr<IZTFactory> factory = QueryAs<IZTFactory>(service.Get());
      K_AV_PROPS props{};
      props.vidProps = VideoOf(eZTCC_UYVY, 8, 2);
      ComPtr<IZTFrame> source, target;
      if (factory) factory->ZTFrameCreateFromMem(&props, 0, 0, 0, source.Put(), nullptr);
      if (factory) factory->ZTFrameCreateFromMem(&props, 0, 0, 0, target.Put(), nullptr);
      BstrText async(u"_async_call_");
      IZTFrame* in = source.Get();
      ok = source && target && target->ZTConvert(nullptr, &in, 0, async, nullptr) == S_OK;
      callers->AsyncCallerSwap(nullptr, nullptr);
    }
  }
  // Only the work, held at the gate, holds anything of the module now.
  ok = ok && canUnload() == S_FALSE;
  gated.gate.Open();
  bool free = false;
  for (int i = 0; i < 1000 && ok && !free; ++i) {
    free = canUnload() == S_OK;
    if (!free) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ok = ok && free && gated.task != 0 && TaskEnds(gated.task);
  if (module) FreeLibrary(module);
  ok = ok && !::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  std::fflush(nullptr);
  std::exit(ok ? 0 : 1);
}

TEST_F(FrameAsyncThreaded, TheModuleUnloadsOnceItsWorkIsDoneAndLeavesNothing) {
  EXPECT_TRUE(WaitChild(StartChild("AsyncWorkThenUnload", ""))) << "the child process failed";
}

TEST_F(FrameAsyncThreaded, ManyFramesFromManyThreads) {
  LiveCountsCheck counts(service.Get());
  gated.gate.Open();
  constexpr int kThreads = 4, kFrames = 50;
  std::vector<std::thread> threads;
  std::vector<int> wrong(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ComPtr<IKCoreAsyncCallers> mine;
      service->QueryInterface(IID_IKCoreAsyncCallers, mine.PutVoid());
      mine->AsyncCallerSwap(static_cast<IZTConverter*>(&gated), nullptr);
      BstrText async(u"_async_call_");
      for (int i = 0; i < kFrames; ++i) {
        ComPtr<IZTFrame> source = Make(VideoOf(eZTCC_UYVY, 8, 2));
        ComPtr<IZTFrame> target = Make(VideoOf(eZTCC_UYVY, 8, 2));
        IZTFrame* in = source.Get();
        if (target->ZTConvert(nullptr, &in, i, async, nullptr) != S_OK || target->ZTWaitAsync() != S_OK ||
            !AllBytes(target.Get(), 0x5A))
          ++wrong[t];
      }
      mine->AsyncCallerSwap(nullptr, nullptr);
    });
  }
  for (auto& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << t;
}

}  // namespace
