// One 25 fps input through a converter line to 30 fps, drained: 1080p UYVY
// with stereo audio kept in its format (the picture shared or copied) and
// converted to 720p RGB32 (a picture conversion per input), or kept with
// padded rows (the copy of the last output keeps the row step); and a
// frame already in the target's format passed through.
#include <benchmark/benchmark.h>

#include <vector>

#include "converter/converter_object.h"
#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "platform/com/bstr.h"
#include "platform/com/class_table.h"
#include "core_module_stand_in/core_module.h"

namespace {

// The linked-in core module serves the converter's own service object.
IKFrameService* Service() {
  static IKFrameService* service = [] {
    for (const CLSID* c : {&CLSID_ZTFactory, &CLSID_KFrameService}) {
      ComPtr<IUnknown> factory;
      if (SUCCEEDED(CoreModuleGetClassObject(*c, IID_IClassFactory, factory.PutVoid()))) {
        DWORD cookie = 0;
        CoRegisterClassObject(*c, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
      }
    }
    return GetCoreServiceObject();
  }();
  return service;
}

// The object comes back unowned: the interface query takes its one reference.
ComPtr<IZTConverter> NewConverter() {
  IUnknown* raw = nullptr;
  ComPtr<IZTConverter> converter;
  if (SUCCEEDED(CreateConverterObject(&raw))) raw->QueryInterface(IID_IZTConverter, converter.PutVoid());
  return converter;
}

void BM_ConverterLine25To30(benchmark::State& state) {
  // 0: kept in its format; 1: converted; 2: kept, its rows padded to a wider step.
  const bool convert = state.range(0) == 1;
  const bool padded = state.range(0) == 2;
  IKFrameService* service = Service();
  ComPtr<IZTConverter> converter = NewConverter();
  if (!service || !converter) {
    state.SkipWithError("no converter");
    return;
  }
  const K_AUD_PROPS stereo = {2, 48000, 16, 0};
  K_AV_PROPS in{};
  in.vidProps = VideoPropsFromFormat(eKVF_HD1080_25p, eZTCC_UYVY);
  if (padded) in.vidProps.nRowBytes += 256;
  in.audProps = stereo;
  K_AV_PROPS target{};
  target.vidProps = convert ? VideoPropsFromFormat(eKVF_HD720_50p, eZTCC_ARGB32) : in.vidProps;
  // A named format would bring its own rate back: the target is described in full.
  target.vidProps.eVideoFormat = eKVF_Custom;
  target.vidProps.dblRate = 30.0;
  target.audProps = stereo;
  std::vector<int16_t> audio(1920 * 2, 1000);
  const ScopedBstr line(SysAllocString(u"bench"));
  int64_t j = 0, outputs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ComPtr<IKFrameInternal> frame;
    service->FrameCreateFromProps(&in, 0, 0, frame.Put(), nullptr);
    K_TIME t{};
    t.rtStartTime = j * 400000;
    t.rtEndTime = (j + 1) * 400000;
    ++j;
    frame->TimeSet(&t);
    ComPtr<IZTFrame> zt;
    frame->QueryInterface(IID_IZTFrame, zt.PutVoid());
    zt->ZTAudioSet(&stereo, static_cast<int32_t>(audio.size() * 2), reinterpret_cast<int64_t>(audio.data()));
    state.ResumeTiming();
    int32_t rest = 0;
    IZTFrame* out = nullptr;
    K_AV_PROPS wanted = target;
    HRESULT hr = converter->ConverterFrameConvert(line.Get(), zt.Get(), &wanted, &out, &rest, nullptr);
    while (SUCCEEDED(hr)) {
      if (hr == S_OK && out) {
        ++outputs;
        out->Release();
        out = nullptr;
      }
      if (rest <= 0) break;
      hr = converter->ConverterFrameConvert(line.Get(), nullptr, &wanted, &out, &rest, nullptr);
    }
  }
  state.counters["outputs_per_input"] = static_cast<double>(outputs) / static_cast<double>(j ? j : 1);
}
BENCHMARK(BM_ConverterLine25To30)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"convert"})->Unit(benchmark::kMicrosecond);

// A frame already in the target's format, sound included: the line hands
// out a reference clone of it and reads neither picture nor sound.
void BM_ConverterLinePassThrough(benchmark::State& state) {
  IKFrameService* service = Service();
  ComPtr<IZTConverter> converter = NewConverter();
  if (!service || !converter) {
    state.SkipWithError("no converter");
    return;
  }
  const K_AUD_PROPS stereo = {2, 48000, 16, 0};
  K_AV_PROPS in{};
  in.vidProps = VideoPropsFromFormat(eKVF_HD1080_25p, eZTCC_UYVY);
  in.audProps = stereo;
  ComPtr<IKFrameInternal> frame;
  service->FrameCreateFromProps(&in, 0, 0, frame.Put(), nullptr);
  ComPtr<IZTFrame> zt;
  if (frame) frame->QueryInterface(IID_IZTFrame, zt.PutVoid());
  std::vector<int16_t> audio(1920 * 2, 1000);
  if (!zt || FAILED(zt->ZTAudioSet(&stereo, static_cast<int32_t>(audio.size() * 2),
                                   reinterpret_cast<int64_t>(audio.data())))) {
    state.SkipWithError("no frame");
    return;
  }
  const ScopedBstr line(SysAllocString(u"bench"));
  int64_t j = 0, outputs = 0;
  // The frame's time is set inside the timed loop: pausing the timer
  // would cost more than the pass-through itself.
  for (auto _ : state) {
    K_TIME t{};
    t.rtStartTime = j * 400000;
    t.rtEndTime = (j + 1) * 400000;
    ++j;
    frame->TimeSet(&t);
    int32_t rest = 0;
    IZTFrame* out = nullptr;
    K_AV_PROPS wanted = in;
    if (converter->ConverterFrameConvert(line.Get(), zt.Get(), &wanted, &out, &rest, nullptr) == S_OK && out) {
      ++outputs;
      out->Release();
    }
  }
  state.counters["outputs_per_input"] = static_cast<double>(outputs) / static_cast<double>(j ? j : 1);
}
BENCHMARK(BM_ConverterLinePassThrough)->Unit(benchmark::kMicrosecond);

}  // namespace
