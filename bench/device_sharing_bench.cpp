// Frames of 1080p UYVY through the device-sharing road: a device that hands
// out one ready picture at once, served by the KServer's connection loop in
// this process over the running object table's socket, read through device
// proxies by one, two or four readers at a time. The server copies each
// frame into a slot of its shared frame ring; a reader gets the slot's
// number and maps it. Frames and bytes per second are the transport's own
// (the device costs nothing).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "core/media/core_module_interfaces.h"
#include "live/device_sharing.h"
#include "live/server/device_proxy.h"
#include "live/server/device_server.h"
#include "platform/com/object_base.h"
#include "platform/com/running_object_table.h"
#include "platform/sync/shared_names.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

// CLOCK_THREAD_CPUTIME_ID counts only the CPU time of the calling thread, so sleeping and the work
// of other threads stay out. Only the difference of two readings taken on the same thread means
// anything.
double ThreadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A read-only frame that borrows its picture: it keeps a pointer to the device's pixel vector and
// copies nothing. The vector must therefore outlive each frame and must not be resized while one
// is in use.
class StillFrame : public ComObjectRoot, public IKFrameObject {
 public:
  using Interfaces = InterfaceMap<IKFrameObject>;
  static constexpr bool kHoldsModuleLock = false;

  explicit StillFrame(const std::vector<uint8_t>* pixels) : m_pixels(pixels) {
    m_props.vidProps.fccType = eZTCC_UYVY;
    m_props.vidProps.nWidth = kWidth;
    m_props.vidProps.nHeight = kHeight;
    // UYVY takes two bytes a pixel: 1920 * 2 = 3840 bytes a row without padding, and 3840 * 1080 =
    // 4,147,200 bytes in all, the size StillDevice gives its vector.
    m_props.vidProps.nRowBytes = kWidth * 2;
    m_props.vidProps.dblRate = 60.0;
  }
  HRESULT AVPropsGet(K_AV_PROPS* props) override {
    *props = m_props;
    return S_OK;
  }
  HRESULT AVPropsSet(const K_AV_PROPS*) override { return E_NOTIMPL; }
  HRESULT TimeGet(K_TIME* time) override {
    *time = K_TIME{};
    return S_OK;
  }
  HRESULT TimeSet(const K_TIME*) override { return E_NOTIMPL; }
  HRESULT AudioRefGet(int32_t* bytes, int64_t* address) override {
    *bytes = 0;
    *address = 0;
    return S_OK;
  }
  HRESULT VideoGetBytes(int32_t* bytes, int64_t* address) override {
    *bytes = static_cast<int32_t>(m_pixels->size());
    *address = static_cast<int64_t>(reinterpret_cast<intptr_t>(m_pixels->data()));
    return S_OK;
  }
  HRESULT DataItemGet(int32_t, uint32_t*, int32_t*, int64_t*) override { return E_INVALIDARG; }
  HRESULT DataGet(uint32_t, BYTE*, int32_t, int32_t*) override { return S_FALSE; }
  HRESULT DataSet(uint32_t, const BYTE*, int32_t) override { return E_NOTIMPL; }
  HRESULT Clone(eKFrameClone, eZTCC, IKFrameInternal**) override { return E_NOTIMPL; }
  HRESULT Cut(int32_t, const RECT*, IKFrameInternal**) override { return E_NOTIMPL; }

 protected:
  ~StillFrame() = default;

 private:
  K_AV_PROPS m_props{};
  const std::vector<uint8_t>* m_pixels;
};

// The device keeps one grey picture for its whole life, and every frame it hands out points into
// it, so producing a frame costs one small object whatever the picture size.
class StillDevice : public ComObjectRoot, public IKLiveDevice {
 public:
  using Interfaces = InterfaceMap<InterfaceAs<IKLiveDevice, IID_IKLiveDevice>>;
  StillDevice() : m_pixels(static_cast<size_t>(kWidth) * kHeight * 2, 0x80) {}
  HRESULT LiveDeviceReserved() override { return E_NOTIMPL; }
  // Reader number, timeout and string are ignored: a frame is ready at once, and out of memory is
  // the only failure.
  HRESULT ReaderFrameGet(int64_t*, IUnknown** frame, int64_t, BSTR) override {
    *frame = ComObject<StillFrame>::New(&m_pixels);
    return *frame ? S_OK : E_OUTOFMEMORY;
  }
  // The counter is raised before it is handed out, so numbers start at 1, and being atomic it
  // gives concurrent callers different ones.
  HRESULT ReaderAdd(int64_t* reader) override {
    *reader = ++m_last;
    return S_OK;
  }
  HRESULT ReaderRemove(int64_t) override { return S_OK; }
  HRESULT ProcessAttach(DWORD) override { return S_OK; }
  HRESULT ProcessDetach(DWORD) override { return S_OK; }

 private:
  std::vector<uint8_t> m_pixels;
  std::atomic<int64_t> m_last{0};
};

void BM_SharedDeviceFrames1080Uyvy(benchmark::State& state) {
  const int readers = static_cast<int>(state.range(0));
  ::setenv(kSharingNamespaceVariable, ("bench-" + std::to_string(::getpid())).c_str(), 1);
  InstallDeviceSharingMarshal();
  // Static because the function is entered again for each argument; the pixels stay valid
  // throughout, while server, registration and proxies are made anew each time.
  static ComStaticObject<StillDevice> device;
  auto* server = DeviceServer::Create(&device, 0);
  IRunningObjectTable* table = nullptr;
  GetRunningObjectTable(0, &table);
  IMoniker* name = nullptr;
  // The item name must stay equal to the string given to FindRunningObject below; "!" is only the
  // moniker's delimiter.
  CreateItemMoniker(u"!", u"KDevice_I:Bench", &name);
  DWORD cookie = 0;
  if (FAILED(table->Register(0, server, name, &cookie))) {
    state.SkipWithError("the table refused the registration");
    return;
  }
  std::vector<IKLiveDevice*> proxies(static_cast<size_t>(readers), nullptr);
  for (IKLiveDevice*& p : proxies) {
    IUnknown* found = nullptr;
    FindRunningObject(u"KDevice_I:Bench", &found);
    found->QueryInterface(IID_IKLiveDevice, reinterpret_cast<void**>(&p));
    // The query gave the proxy pointer a reference of its own, so the looked-up one can go.
    found->Release();
  }
  // A reader identifier works only for the proxy that added it.
  std::vector<int64_t> ids(proxies.size(), 0);
  for (size_t i = 0; i < proxies.size(); ++i) proxies[i]->ReaderAdd(&ids[i]);
  std::atomic<bool> failed{false};
  // One frame for reader i, run on several threads at once. Each call works on its own copy of the
  // identifier, and a failure only raises the atomic flag, which is read after the loop.
  auto pull = [&](size_t i) {
    int64_t reader = ids[i];
    IUnknown* frame = nullptr;
    if (FAILED(proxies[i]->ReaderFrameGet(&reader, &frame, 10'000'000, nullptr)) || !frame) failed = true;
    if (frame) frame->Release();
  };
  double readerCpu = 0;
  for (auto _ : state) {
    std::vector<std::thread> others;
    // Reader 0 runs on the benchmark's own thread, so one reader starts no thread and four readers
    // start three. Joining them makes an iteration exactly one frame per reader.
    for (int i = 1; i < readers; ++i) others.emplace_back(pull, static_cast<size_t>(i));
    // Read after the threads are started, so their creation is not charged to the reader; the sum
    // covers reader 0 alone and is divided by iterations, not frames.
    const double before = ThreadCpuSeconds();
    pull(0);
    readerCpu += ThreadCpuSeconds() - before;
    for (std::thread& t : others) t.join();
  }
  if (failed) state.SkipWithError("a frame did not come");
  // Beside one memcpy of the frame (BM_Memcpy1080Uyvy).
  state.counters["reader_cpu_ms_per_frame"] =
      state.iterations() ? 1000.0 * readerCpu / static_cast<double>(state.iterations()) : 0.0;
  // With 4 readers, 100 iterations count as 400 frames.
  const int64_t frames = state.iterations() * readers;
  state.SetItemsProcessed(frames);
  state.SetBytesProcessed(frames * kWidth * kHeight * 2);
  // Each identifier is given back through the proxy that added it, before that proxy is released;
  // the name leaves the table before the server's reference is dropped.
  for (size_t i = 0; i < proxies.size(); ++i) {
    proxies[i]->ReaderRemove(ids[i]);
    proxies[i]->Release();
  }
  table->Revoke(cookie);
  name->Release();
  server->Release();
}
// Rates must use wall time: much of the work runs on other threads, which the main thread's CPU
// time would miss.
BENCHMARK(BM_SharedDeviceFrames1080Uyvy)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The yardstick of a reader's cost: one copy of the frame's picture.
void BM_Memcpy1080Uyvy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(kWidth) * kHeight * 2;
  // Both vectors are filled here, so their pages are already touched when timing starts.
  std::vector<uint8_t> from(bytes, 0x80), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_Memcpy1080Uyvy)->Unit(benchmark::kMillisecond);

}  // namespace
