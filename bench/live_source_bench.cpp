// The live source's converting getter at the test-pattern device's pace:
// 1080i50 UYVY frames (the device's 1080 at 25 frames a second, relabelled
// as interlaced by the source's own override) converted to 720p RGB32.
// Real time per frame is the device's period; the process CPU time per
// frame (the device drawing its pattern included) is the cost.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "core/media/core_module_client.h"
#include "live/live_source.h"
#include "live/plugin_loader.h"
#include "platform/loader/loader.h"
#include "platform/registry/hive_store.h"
#include "platform/text/utf_convert.h"

namespace {

void SetProp(IZTProps* props, const char16_t* name, const char16_t* value) {
  BSTR n = SysAllocString(name), v = SysAllocString(value);
  props->PropsSet(n, v);
  SysFreeString(n);
  SysFreeString(v);
}

void BM_SourceFrameConvertedGet_1080i50UyvyTo720pRgb32(benchmark::State& state) {
  char pattern[] = "/tmp/zt_bench_registry_XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  if (dir) ::setenv(kRegistryDirVariable, dir, 1);
  HMODULE core = LoadLibraryW(Utf8ToUtf16(ZT_MODULE_DIR "/ZTCore.dll").c_str());
  auto reg = reinterpret_cast<HRESULT (*)()>(core ? GetProcAddress(core, "DllRegisterServer") : nullptr);
  if (!reg || FAILED(reg()) || !GetCoreFactory()) {
    state.SkipWithError("the core module cannot be loaded");
    return;
  }
  SetModuleFileNameForTests(Utf8ToUtf16(ZT_MODULE_DIR "/ZTMedia.so").c_str());
  ComPtr<IZTDevice> device;
  ComPtr<IZTSource> source;
  ComPtr<IZTProps> props;
  if (FAILED(CreateZTLive(nullptr, IID_IZTDevice, device.PutVoid())) ||
      FAILED(device->QueryInterface(IID_IZTSource, source.PutVoid())) ||
      FAILED(device->QueryInterface(IID_IZTProps, props.PutVoid()))) {
    state.SkipWithError("no live source");
    return;
  }
  SetProp(props.Get(), u"device_sharing", u"false");
  SetProp(props.Get(), u"interlace", u"top");
  BSTR params = SysAllocString(u"format=HD1080-25p");
  HRESULT hr = device->DeviceSet(eZTDT_Video, 0, params);
  SysFreeString(params);
  if (SUCCEEDED(hr)) hr = device->DeviceOpen(nullptr, nullptr);
  if (FAILED(hr)) {
    state.SkipWithError("the test-pattern device cannot be opened");
    return;
  }
  K_AV_PROPS wanted{};
  wanted.vidProps.fccType = eZTCC_RGB32;
  wanted.vidProps.nWidth = 1280;
  wanted.vidProps.nHeight = 720;
  wanted.vidProps.eInterlace = eKI_Progressive;
  for (auto _ : state) {
    ComPtr<IZTFrame> frame;
    hr = source->SourceFrameConvertedGet(&wanted, 10'000'000, frame.Put(), nullptr);
    if (FAILED(hr) || !frame) {
      state.SkipWithError("no converted frame");
      break;
    }
  }
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
  device->DeviceClose();
  SetModuleFileNameForTests(nullptr);
}
BENCHMARK(BM_SourceFrameConvertedGet_1080i50UyvyTo720pRgb32)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
