// A whole 1920 x 1080 frame turned by a quarter turn through RotateFrame90:
// UYVY and RGB32, progressive and interlaced, to the left and to the right,
// at every tier and through the dispatcher's own pick, beside libyuv doing
// the nearest job (UYVY unpacked to planes, I422Rotate, packed again; RGB32
// by ARGBRotate; interlaced field by field, each field scaled to its turned
// shape first, as ours does).
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/library_comparison.h"
#include "bench/libyuv_runs.h"
#include "bench/live_road_setup.h"
#include "bench/pseudo_random_bytes.h"
#include "convert/frame_rotation.h"
#include "core/media/video_format.h"
#include "platform/com/object_base.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// A 1080-line frame of the core module filled with pseudo-random pixels.
ComPtr<IKFrameInternal> MakeFrame(eKVideoFormat format, eZTCC fcc, uint32_t seed) {
  ComPtr<IKFrameInternal> f;
  K_AV_PROPS props{};
  props.vidProps = VideoPropsFromFormat(format, fcc);
  if (BenchFrameService())
    BenchFrameService()->FrameCreate(static_cast<int32_t>(VideoImageBytes(&props.vidProps)), 0, 0, f.Put());
  if (!f) return f;
  f->AVPropsSet(&props);
  int32_t bytes = 0;
  int64_t address = 0;
  f->VideoGetBytes(&bytes, &address);
  std::vector<uint8_t> content(static_cast<size_t>(bytes));
  FillPseudoRandomBytes(content, seed);
  std::copy(content.begin(), content.end(), reinterpret_cast<uint8_t*>(address));
  return f;
}

struct Case {
  const char* name;
  eKVideoFormat format;
  eZTCC fcc;
  bool left;
};

const Case kCases[] = {
    {"UYVY_1080p_left", eKVF_HD1080_50p, eZTCC_UYVY, true},
    {"UYVY_1080p_right", eKVF_HD1080_50p, eZTCC_UYVY, false},
    {"UYVY_1080i_left", eKVF_HD1080_50i, eZTCC_UYVY, true},
    {"UYVY_1080i_right", eKVF_HD1080_50i, eZTCC_UYVY, false},
    {"RGB32_1080p_left", eKVF_HD1080_50p, eZTCC_RGB32, true},
    {"RGB32_1080p_right", eKVF_HD1080_50p, eZTCC_RGB32, false},
    {"RGB32_1080i_left", eKVF_HD1080_50i, eZTCC_RGB32, true},
    {"RGB32_1080i_right", eKVF_HD1080_50i, eZTCC_RGB32, false},
};

// One turned frame per call, made and released as a host would.
void TurnFrame(const Case& c) {
  static ComPtr<IKFrameInternal> frames[2][2];  // [rgb][interlaced]
  const bool rgb = c.fcc == eZTCC_RGB32, interlaced = c.format == eKVF_HD1080_50i;
  ComPtr<IKFrameInternal>& source = frames[rgb][interlaced];
  if (!source) source = MakeFrame(c.format, c.fcc, 5 + 2 * rgb + interlaced);
  if (!source) return;
  ComPtr<IKFrameInternal> out;
  RotateFrame90(BenchFrameService().Get(), source.Get(), c.left, out.Put());
  benchmark::DoNotOptimize(out.Get());
}

// libyuv's pictures: the source, its planes, the turned planes and result,
// and the field pictures scaled to their pre-turn shape (960 x 1080).
struct Pictures {
  std::vector<uint8_t> uyvy = [] {
    std::vector<uint8_t> b(kW * 2 * kH);
    FillPseudoRandomBytes(b, 6);
    return b;
  }();
  std::vector<uint8_t> argb = [] {
    std::vector<uint8_t> b(kW * 4 * kH);
    FillPseudoRandomBytes(b, 7);
    return b;
  }();
  std::vector<uint8_t> y = std::vector<uint8_t>(kW * kH), u = std::vector<uint8_t>(kW / 2 * kH),
                       v = std::vector<uint8_t>(kW / 2 * kH);
  std::vector<uint8_t> ty = std::vector<uint8_t>(kH * kW), tu = std::vector<uint8_t>(kH / 2 * kW),
                       tv = std::vector<uint8_t>(kH / 2 * kW);
  std::vector<uint8_t> fy = std::vector<uint8_t>(kW / 2 * kH), fu = std::vector<uint8_t>(kW / 4 * kH),
                       fv = std::vector<uint8_t>(kW / 4 * kH);
  std::vector<uint8_t> fargb = std::vector<uint8_t>(kW / 2 * 4 * kH);
  std::vector<uint8_t> turnedUyvy = std::vector<uint8_t>(kH * 2 * kW), turnedArgb = std::vector<uint8_t>(kH * 4 * kW);
};
Pictures& P() {
  static Pictures p;
  return p;
}

// The turned picture is kH wide and kW high; its chroma kH / 2 wide.
void LibyuvUyvy(bool left, bool interlaced) {
  Pictures& p = P();
  const libyuv::RotationMode mode = left ? libyuv::kRotate270 : libyuv::kRotate90;
  libyuv::UYVYToI422(p.uyvy.data(), kW * 2, p.y.data(), kW, p.u.data(), kW / 2, p.v.data(), kW / 2, kW, kH);
  if (!interlaced) {
    libyuv::I422Rotate(p.y.data(), kW, p.u.data(), kW / 2, p.v.data(), kW / 2, p.ty.data(), kH, p.tu.data(), kH / 2,
                       p.tv.data(), kH / 2, kW, kH, mode);
  } else {
    // A field (kW x kH / 2) scaled to kW / 2 x kH, turned into the result rows of its parity.
    for (int f = 0; f < 2; ++f) {
      libyuv::I422Scale(p.y.data() + f * kW, 2 * kW, p.u.data() + f * kW / 2, kW, p.v.data() + f * kW / 2, kW, kW,
                        kH / 2, p.fy.data(), kW / 2, p.fu.data(), kW / 4, p.fv.data(), kW / 4, kW / 2, kH,
                        libyuv::kFilterBilinear);
      libyuv::I422Rotate(p.fy.data(), kW / 2, p.fu.data(), kW / 4, p.fv.data(), kW / 4, p.ty.data() + f * kH, 2 * kH,
                         p.tu.data() + f * kH / 2, kH, p.tv.data() + f * kH / 2, kH, kW / 2, kH, mode);
    }
  }
  libyuv::I422ToUYVY(p.ty.data(), kH, p.tu.data(), kH / 2, p.tv.data(), kH / 2, p.turnedUyvy.data(), kH * 2, kH, kW);
  benchmark::DoNotOptimize(p.turnedUyvy.data());
}

void LibyuvArgb(bool left, bool interlaced) {
  Pictures& p = P();
  const libyuv::RotationMode mode = left ? libyuv::kRotate270 : libyuv::kRotate90;
  if (!interlaced) {
    libyuv::ARGBRotate(p.argb.data(), kW * 4, p.turnedArgb.data(), kH * 4, kW, kH, mode);
  } else {
    for (int f = 0; f < 2; ++f) {
      libyuv::ARGBScale(p.argb.data() + f * kW * 4, 8 * kW, kW, kH / 2, p.fargb.data(), kW / 2 * 4, kW / 2, kH,
                        libyuv::kFilterBilinear);
      libyuv::ARGBRotate(p.fargb.data(), kW / 2 * 4, p.turnedArgb.data() + f * kH * 4, 8 * kH, kW / 2, kH, mode);
    }
  }
  benchmark::DoNotOptimize(p.turnedArgb.data());
}

// Each case at every tier (the process-wide tier held there) and once as the
// process picks, beside libyuv.
const bool kRegistered = [] {
  for (const Case& c : kCases) {
    const bool rgb = c.fcc == eZTCC_RGB32, interlaced = c.format == eKVF_HD1080_50i, left = c.left;
    const LibyuvRunNames theirs = RegisterLibyuvRuns(std::string("Rotate90/") + c.name, [rgb, left, interlaced] {
      if (rgb)
        LibyuvArgb(left, interlaced);
      else
        LibyuvUyvy(left, interlaced);
    });
    const std::string name = std::string("convert/RotateFrame90/") + c.name;
    for (const std::string& run : RegisterTierRuns(name, [&c] { TurnFrame(c); })) CompareWithLibyuv(run, theirs);
    const std::string picked = name + "/picked";
    benchmark::RegisterBenchmark(picked.c_str(),
                                 [&c](benchmark::State& state) {
                                   for (auto _ : state) TurnFrame(c);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    CompareWithLibyuv(picked, theirs);
  }
  return true;
}();

}  // namespace
