// A frame's whole road through FrameGeometryProcess: 1080i UYVY into 576i
// (one field per lane thread) and into 720p RGB32, beside libyuv doing the
// same conversion and scale; the placed path alone beside the same run.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <algorithm>
#include <vector>

#include "bench/library_comparison.h"
#include "bench/libyuv_runs.h"
#include "bench/pseudo_random_bytes.h"
#include "convert/conversion_workspace.h"
#include "convert/frame_processor.h"
#include "core/media/video_format.h"
#include "platform/com/class_table.h"
#include "core_module_stand_in/core_module.h"

namespace {

ComPtr<IKFrameService> Service() {
  static ComPtr<IKFrameService> service = [] {
    ComPtr<IClassFactory> factory;
    ComPtr<IKFrameService> s;
    if (SUCCEEDED(CoreModuleGetClassObject(CLSID_KFrameService, IID_IClassFactory, factory.PutVoid())))
      factory->CreateInstance(nullptr, IID_IKFrameService, s.PutVoid());
    return s;
  }();
  return service;
}

ComPtr<IKFrameInternal> Source1080i() {
  static ComPtr<IKFrameInternal> frame = [] {
    ComPtr<IKFrameInternal> f;
    K_AV_PROPS props{};
    props.vidProps = VideoPropsFromFormat(eKVF_HD1080_50i, eZTCC_UYVY);
    if (Service()) Service()->FrameCreate(static_cast<int32_t>(VideoImageBytes(&props.vidProps)), 0, 0, f.Put());
    if (f) {
      f->AVPropsSet(&props);
      int32_t bytes = 0;
      int64_t address = 0;
      f->VideoGetBytes(&bytes, &address);
      std::vector<uint8_t> content(static_cast<size_t>(bytes));
      FillPseudoRandomBytes(content, 1);
      std::copy(content.begin(), content.end(), reinterpret_cast<uint8_t*>(address));
    }
    return f;
  }();
  return frame;
}

void Geometry(benchmark::State& state, eKVideoFormat format, eZTCC fcc) {
  const K_VID_PROPS target = VideoPropsFromFormat(format, fcc);
  FrameProcessor processor;
  ComPtr<IKFrameInternal> source = Source1080i();
  if (!source) {
    state.SkipWithError("no core-module frame");
    return;
  }
  for (auto _ : state) {
    ComPtr<IKFrameInternal> out;
    processor.FrameGeometryProcess(Service().Get(), source.Get(), nullptr, &target, 2, out.Put(), nullptr);
    benchmark::DoNotOptimize(out.Get());
  }
}
void GeometryTo576i(benchmark::State& state) { Geometry(state, eKVF_PAL, eZTCC_UYVY); }

// The placed path on its own: the whole interlaced frame made smaller field
// by field in one call, as the driver sends it for a cubic filter.
void PlacedTo576i(benchmark::State& state) {
  const K_VID_PROPS s = VideoPropsFromFormat(eKVF_HD1080_50i, eZTCC_UYVY);
  const K_VID_PROPS t = VideoPropsFromFormat(eKVF_PAL, eZTCC_UYVY);
  std::vector<uint8_t> source(static_cast<size_t>(VideoImageBytes(&s)));
  std::vector<uint8_t> target(static_cast<size_t>(VideoImageBytes(&t)));
  FillPseudoRandomBytes(source, 3);
  ConversionWorkspace workspace;
  for (auto _ : state) {
    workspace.ConvertPictureEx(source.data(), target.data(), nullptr, nullptr, &s, &t, 6);
    benchmark::DoNotOptimize(target.data());
  }
}
void GeometryTo720pRgb32(benchmark::State& state) { Geometry(state, eKVF_HD720_50p, eZTCC_RGB32); }

struct Pictures {
  std::vector<uint8_t> uyvy = [] {
    std::vector<uint8_t> b(1920 * 2 * 1080);
    FillPseudoRandomBytes(b, 2);
    return b;
  }();
  std::vector<uint8_t> y = std::vector<uint8_t>(1920 * 1080), u = std::vector<uint8_t>(960 * 1080),
                       v = std::vector<uint8_t>(960 * 1080);
  std::vector<uint8_t> sy = std::vector<uint8_t>(720 * 576), su = std::vector<uint8_t>(360 * 576),
                       sv = std::vector<uint8_t>(360 * 576);
  std::vector<uint8_t> small = std::vector<uint8_t>(720 * 2 * 576);
  std::vector<uint8_t> argb = std::vector<uint8_t>(1920 * 4 * 1080), argb720 = std::vector<uint8_t>(1280 * 4 * 720);
};
Pictures& P() {
  static Pictures p;
  return p;
}

// Each field on its own, as the lanes do.
void LibyuvTo576i() {
  Pictures& p = P();
  libyuv::UYVYToI422(p.uyvy.data(), 3840, p.y.data(), 1920, p.u.data(), 960, p.v.data(), 960, 1920, 1080);
  for (int f = 0; f < 2; ++f) {
    libyuv::I422Scale(p.y.data() + f * 1920, 3840, p.u.data() + f * 960, 1920, p.v.data() + f * 960, 1920, 1920, 540,
                      p.sy.data() + f * 720, 1440, p.su.data() + f * 360, 720, p.sv.data() + f * 360, 720, 720, 288,
                      libyuv::kFilterBilinear);
  }
  libyuv::I422ToUYVY(p.sy.data(), 720, p.su.data(), 360, p.sv.data(), 360, p.small.data(), 1440, 720, 576);
}
void LibyuvTo720pRgb32() {
  Pictures& p = P();
  libyuv::UYVYToARGB(p.uyvy.data(), 3840, p.argb.data(), 7680, 1920, 1080);
  // The first field only, as for a progressive target.
  libyuv::ARGBScale(p.argb.data(), 15360, 1920, 540, p.argb720.data(), 5120, 1280, 720, libyuv::kFilterBilinear);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("convert/FrameGeometryProcess/1080iTo576i", GeometryTo576i)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("convert/ConvertPictureEx/1080iTo576i", PlacedTo576i)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("convert/FrameGeometryProcess/1080iTo720pRgb32", GeometryTo720pRgb32)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  CompareWithLibyuv("convert/FrameGeometryProcess/1080iTo576i", RegisterLibyuvRuns("1080iTo576i", LibyuvTo576i));
  CompareWithLibyuv("convert/ConvertPictureEx/1080iTo576i", RegisterLibyuvRuns("Placed1080iTo576i", LibyuvTo576i));
  CompareWithLibyuv("convert/FrameGeometryProcess/1080iTo720pRgb32",
                    RegisterLibyuvRuns("1080iTo720pRgb32", LibyuvTo720pRgb32));
  return true;
}();

}  // namespace
