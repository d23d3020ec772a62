// A frame's whole road through FrameGeometryProcess: 1080i UYVY into 576i
// (one field per lane thread) and into 720p RGB32, beside libyuv doing the
// same conversion and scale; the placed path alone beside the same run.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/library_comparison.h"
#include "bench/libyuv_runs.h"
#include "bench/live_road_setup.h"
#include "bench/pseudo_random_bytes.h"
#include "convert/conversion_workspace.h"
#include "convert/frame_processor.h"
#include "core/media/video_format.h"

namespace {

ComPtr<IKFrameInternal> Source1080i() {
  static ComPtr<IKFrameInternal> frame = [] {
    ComPtr<IKFrameInternal> f;
    K_AV_PROPS props{};
    props.vidProps = VideoPropsFromFormat(eKVF_HD1080_50i, eZTCC_UYVY);
    if (BenchFrameService())
      BenchFrameService()->FrameCreate(static_cast<int32_t>(VideoImageBytes(&props.vidProps)), 0, 0, f.Put());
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

// One conversion per call; the processor and the target format stay from call to call.
void Geometry(eKVideoFormat format, eZTCC fcc) {
  // Kept to the end of the process: its lanes' threads are never torn down under a running benchmark.
  static FrameProcessor& processor = *new FrameProcessor;
  const K_VID_PROPS target = VideoPropsFromFormat(format, fcc);
  ComPtr<IKFrameInternal> source = Source1080i();
  if (!source) return;
  ComPtr<IKFrameInternal> out;
  processor.FrameGeometryProcess(BenchFrameService().Get(), source.Get(), nullptr, &target, 2, out.Put(), nullptr);
  benchmark::DoNotOptimize(out.Get());
}
void GeometryTo576i() { Geometry(eKVF_PAL, eZTCC_UYVY); }

// The placed path on its own: the whole interlaced frame made smaller field
// by field in one call, as the driver sends it for a cubic filter.
void PlacedTo576i() {
  struct Placed {
    K_VID_PROPS s = VideoPropsFromFormat(eKVF_HD1080_50i, eZTCC_UYVY);
    K_VID_PROPS t = VideoPropsFromFormat(eKVF_PAL, eZTCC_UYVY);
    std::vector<uint8_t> source = std::vector<uint8_t>(static_cast<size_t>(VideoImageBytes(&s)));
    std::vector<uint8_t> target = std::vector<uint8_t>(static_cast<size_t>(VideoImageBytes(&t)));
    ConversionWorkspace workspace;
    Placed() { FillPseudoRandomBytes(source, 3); }
  };
  static Placed p;
  p.workspace.ConvertPictureEx(p.source.data(), p.target.data(), nullptr, nullptr, &p.s, &p.t, 6);
  benchmark::DoNotOptimize(p.target.data());
}
void GeometryTo720pRgb32() { Geometry(eKVF_HD720_50p, eZTCC_RGB32); }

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

// Each frame-level job at every tier (the process-wide tier held there).
const bool kRegistered = [] {
  auto compare = [](const std::string& name, void (*job)(), const LibyuvRunNames& theirs) {
    for (const std::string& run : RegisterTierRuns(name, job)) CompareWithLibyuv(run, theirs);
  };
  compare("convert/FrameGeometryProcess/1080iTo576i", GeometryTo576i, RegisterLibyuvRuns("1080iTo576i", LibyuvTo576i));
  compare("convert/ConvertPictureEx/1080iTo576i", PlacedTo576i, RegisterLibyuvRuns("Placed1080iTo576i", LibyuvTo576i));
  compare("convert/FrameGeometryProcess/1080iTo720pRgb32", GeometryTo720pRgb32,
          RegisterLibyuvRuns("1080iTo720pRgb32", LibyuvTo720pRgb32));
  return true;
}();

}  // namespace
