// The image operations' own paths per real tier at 1920 x 1080, beside the
// libyuv jobs that do the same work, each run limited to SSE2..SSE4.1 and
// unrestricted: mirror about the rows beside a copy with a negative height,
// mirror within rows beside libyuv's mirrors, copies beside CopyPlane,
// ARGBCopy and a memcpy per row, fills beside SetPlane, ARGBRect and a
// memset per row, the channel reorder beside ARGBShuffle, the add at scale 0
// beside ARGBAdd over a constant picture (speed only: ARGBAdd writes a third
// picture), and the multiply at scale 7 beside our own tier 0.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/libyuv_runs.h"
#include "bench/library_comparison.h"
#include "bench/pseudo_random_bytes.h"
#include "primitives/image/image_operations.h"

namespace {

// kBytes is computed in size_t and sized for the widest pixel, 4 bytes: 1920 * 1080 * 4 =
// 8,294,400. Jobs on pixels of 1, 2 or 3 bytes use only the front of the same buffers.
constexpr int32_t kW = 1920, kH = 1080;
constexpr size_t kBytes = size_t{kW} * kH * 4;

// 64-byte aligned pictures, rows contiguous, as the frame allocator gives them.
struct Pictures {
  // aligned_alloc wants a size that is a multiple of the alignment, and 8,294,400 is 129,600 times
  // 64. As 1920 is itself a multiple of 64, every row of kW * bpp bytes also starts on a 64-byte
  // boundary at each pixel size; another width could lose both.
  Pictures() {
    for (uint8_t** p : {&a, &b, &konst}) *p = static_cast<uint8_t*>(std::aligned_alloc(64, kBytes));
    std::vector<uint8_t> bytes(kBytes);
    FillPseudoRandomBytes(bytes, 777);
    std::memcpy(a, bytes.data(), kBytes);
    std::memcpy(b, bytes.data(), kBytes);
    // Repeats the four kAdd bytes over the whole picture, so ARGBAdd of b and konst adds 3, 200, 0
    // and 17 to the bytes of every pixel, the same constants the AddConstant32InPlace job gets
    // straight from kAdd.
    for (size_t i = 0; i < kBytes; i += 4) std::memcpy(konst + i, kAdd, 4);
  }
  uint8_t *a = nullptr, *b = nullptr, *konst = nullptr;
  static constexpr uint8_t kAdd[4] = {3, 200, 0, 17};
};

// Built at the first call. The jobs call P() only when they run, so registering them allocates no
// pictures.
Pictures& P() {
  static Pictures pictures;
  return pictures;
}

struct Ours {
  std::string name;
  std::function<bool(int32_t)> isReal;
  std::function<void(int32_t)> run;
};

// Hides the table's function signature, so jobs of differing signatures fit one vector. The
// closure refers to the table rather than copying it, so the table must outlive it.
template <typename Sig>
std::function<bool(int32_t)> Real(const PrimitiveDispatchTable<Sig>& t) {
  return [&t](int32_t tier) { return t.IsRealSlot(tier); };
}

// Swaps bytes 0 and 2 of a pixel and keeps 1 and 3. The order is its own inverse, so it means the
// same whether read as source or as destination positions, and it equals the first four entries of
// ARGBShuffle's mask below.
const int32_t kSwap[4] = {2, 1, 0, 3};
const uint8_t kFill24[3] = {1, 2, 3};
const uint8_t kFill32[4] = {1, 2, 3, 4};

std::vector<Ours> OurJobs() {
  // bpp and axis are copied because the returned closure outlives this call; t is a reference
  // already, so capturing it by reference binds to the table itself. Row steps are in bytes, kW *
  // bpp, for example 5760 at 3 bytes a pixel.
  auto mirror = [](const PrimitiveDispatchTable<MirrorImageFn>& t, int32_t bpp, int32_t axis) {
    return [&t, bpp, axis](int32_t tier) { t.slots[tier](P().a, kW * bpp, P().b, kW * bpp, kW, kH, axis); };
  };
  auto inPlace = [](const PrimitiveDispatchTable<MirrorImageInPlaceFn>& t, int32_t bpp, int32_t axis) {
    return [&t, bpp, axis](int32_t tier) { t.slots[tier](P().b, kW * bpp, kW, kH, axis); };
  };
  auto copy = [](const PrimitiveDispatchTable<CopyImageFn>& t, int32_t bpp) {
    return [&t, bpp](int32_t tier) { t.slots[tier](P().a, kW * bpp, P().b, kW * bpp, kW, kH); };
  };
  std::vector<Ours> jobs;
  const PrimitiveDispatchTable<MirrorImageFn>* mirrors[] = {&MirrorImage8Table, &MirrorImage16Table,
                                                            &MirrorImage24Table, &MirrorImage32Table};
  // The names made here must match kCounterparts and the memcpy test in kRegistered letter for
  // letter: bpp 3 with axis 1 takes mirrors[2] and gives MirrorImage24/axis1.
  for (int32_t bpp = 1; bpp <= 4; ++bpp) {
    for (int32_t axis : {0, 1}) {
      jobs.push_back({"MirrorImage" + std::to_string(8 * bpp) + "/axis" + std::to_string(axis), Real(*mirrors[bpp - 1]),
                      mirror(*mirrors[bpp - 1], bpp, axis)});
    }
  }
  for (int32_t axis : {0, 1}) {
    const std::string a = "/axis" + std::to_string(axis);
    jobs.push_back(
        {"MirrorImage16InPlace" + a, Real(MirrorImage16InPlaceTable), inPlace(MirrorImage16InPlaceTable, 2, axis)});
    jobs.push_back(
        {"MirrorImage24InPlace" + a, Real(MirrorImage24InPlaceTable), inPlace(MirrorImage24InPlaceTable, 3, axis)});
    jobs.push_back(
        {"MirrorImage32InPlace" + a, Real(MirrorImage32InPlaceTable), inPlace(MirrorImage32InPlaceTable, 4, axis)});
  }
  jobs.push_back({"CopyImage8", Real(CopyImage8Table), copy(CopyImage8Table, 1)});
  jobs.push_back({"CopyImage16", Real(CopyImage16Table), copy(CopyImage16Table, 2)});
  jobs.push_back({"CopyImage24", Real(CopyImage24Table), copy(CopyImage24Table, 3)});
  jobs.push_back({"CopyImage32", Real(CopyImage32Table), copy(CopyImage32Table, 4)});
  jobs.push_back(
      {"FillImage8", Real(FillImage8Table), [](int32_t t) { FillImage8Table.slots[t](7, P().b, kW, kW, kH); }});
  jobs.push_back({"FillImage24", Real(FillImage24Table),
                  [](int32_t t) { FillImage24Table.slots[t](kFill24, P().b, kW * 3, kW, kH); }});
  jobs.push_back({"FillImage32", Real(FillImage32Table),
                  [](int32_t t) { FillImage32Table.slots[t](0x80FF4020u, P().b, kW * 4, kW, kH); }});
  jobs.push_back({"FillImage32Bytes", Real(FillImage32BytesTable),
                  [](int32_t t) { FillImage32BytesTable.slots[t](kFill32, P().b, kW * 4, kW, kH); }});
  jobs.push_back({"FillChannel32", Real(FillChannel32Table),
                  [](int32_t t) { FillChannel32Table.slots[t](255, P().b + 3, kW * 4, kW, kH); }});
  jobs.push_back({"ReorderChannels32InPlace", Real(ReorderChannels32InPlaceTable),
                  [](int32_t t) { ReorderChannels32InPlaceTable.slots[t](P().b, kW * 4, kW, kH, kSwap); }});
  jobs.push_back({"AddConstant32InPlace/s0", Real(AddConstant32InPlaceTable),
                  [](int32_t t) { AddConstant32InPlaceTable.slots[t](Pictures::kAdd, P().b, kW * 4, kW, kH, 0); }});
  jobs.push_back({"AddConstant24InPlace/s0", Real(AddConstant24InPlaceTable),
                  [](int32_t t) { AddConstant24InPlaceTable.slots[t](Pictures::kAdd, P().b, kW * 3, kW, kH, 0); }});
  // Frame conversion's colour adjustment: bytes of pixels times 1 to 127, scale 7.
  jobs.push_back({"MulConstant8InPlace/s7", Real(MulConstant8InPlaceTable),
                  [](int32_t t) { MulConstant8InPlaceTable.slots[t](93, P().b, kW * 4, kW * 4, kH, 7); }});
  return jobs;
}

std::vector<std::pair<std::string, std::function<void()>>> LibyuvJobs() {
  using namespace libyuv;
  // A negative height makes libyuv turn the picture upside down, which is the mirror about the
  // rows. CopyPlane's width is in bytes, so 24-bit pixels pass 1920 * 3 = 5760, while
  // MirrorUVPlane, RGB24Mirror and ARGBMirror take pixels, as they must keep each pixel's bytes in
  // order.
  return {
      {"CopyPlane-flip", [] { CopyPlane(P().a, kW, P().b, kW, kW, -kH); }},
      {"CopyPlane-flip16", [] { CopyPlane(P().a, kW * 2, P().b, kW * 2, kW * 2, -kH); }},
      {"CopyPlane-flip24", [] { CopyPlane(P().a, kW * 3, P().b, kW * 3, kW * 3, -kH); }},
      {"ARGBCopy-flip", [] { ARGBCopy(P().a, kW * 4, P().b, kW * 4, kW, -kH); }},
      {"MirrorPlane", [] { MirrorPlane(P().a, kW, P().b, kW, kW, kH); }},
      {"MirrorUVPlane", [] { MirrorUVPlane(P().a, kW * 2, P().b, kW * 2, kW, kH); }},
      {"RGB24Mirror", [] { RGB24Mirror(P().a, kW * 3, P().b, kW * 3, kW, kH); }},
      {"ARGBMirror", [] { ARGBMirror(P().a, kW * 4, P().b, kW * 4, kW, kH); }},
      {"CopyPlane", [] { CopyPlane(P().a, kW, P().b, kW, kW, kH); }},
      {"CopyPlane16", [] { CopyPlane(P().a, kW * 2, P().b, kW * 2, kW * 2, kH); }},
      {"CopyPlane24", [] { CopyPlane(P().a, kW * 3, P().b, kW * 3, kW * 3, kH); }},
      {"ARGBCopy", [] { ARGBCopy(P().a, kW * 4, P().b, kW * 4, kW, kH); }},
      {"SetPlane", [] { SetPlane(P().b, kW, kW, kH, 7); }},
      {"ARGBRect", [] { ARGBRect(P().b, kW * 4, 0, 0, kW, kH, 0x80FF4020u); }},
      {"ARGBShuffle",
       [] {
         // libyuv's mask covers four pixels at once: each entry is the source position of one
         // output byte, so the kSwap order repeats with 4, 8 and 12 added, as in 6, 5, 4, 7 for
         // the second pixel.
         static const uint8_t m[16] = {2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15};
         ARGBShuffle(P().b, kW * 4, P().b, kW * 4, m, kW, kH);
       }},
      {"ARGBAdd-constant", [] { ARGBAdd(P().b, kW * 4, P().konst, kW * 4, P().b, kW * 4, kW, kH); }},
  };
}

// Our job and the library job that does the same work.
const std::pair<const char*, const char*> kCounterparts[] = {
    {"MirrorImage8/axis0", "CopyPlane-flip"},
    {"MirrorImage16/axis0", "CopyPlane-flip16"},
    {"MirrorImage24/axis0", "CopyPlane-flip24"},
    {"MirrorImage32/axis0", "ARGBCopy-flip"},
    {"MirrorImage8/axis1", "MirrorPlane"},
    {"MirrorImage16/axis1", "MirrorUVPlane"},
    {"MirrorImage24/axis1", "RGB24Mirror"},
    {"MirrorImage32/axis1", "ARGBMirror"},
    {"CopyImage8", "CopyPlane"},
    {"CopyImage16", "CopyPlane16"},
    {"CopyImage24", "CopyPlane24"},
    {"CopyImage32", "ARGBCopy"},
    {"FillImage8", "SetPlane"},
    {"FillImage32", "ARGBRect"},
    {"FillImage32Bytes", "ARGBRect"},
    {"ReorderChannels32InPlace", "ARGBShuffle"},
    {"AddConstant32InPlace/s0", "ARGBAdd-constant"},
};

// Runs during static initialisation, so the benchmarks exist before main. isReal is asked here as
// well, so the dispatch tables must be set up by then.
const bool kRegistered = [] {
  std::vector<std::pair<std::string, LibyuvRunNames>> theirs;
  for (auto& [name, job] : LibyuvJobs()) theirs.emplace_back(name, RegisterLibyuvRuns(name, job));
  // A memcpy and a memset of every row, for each pixel size: the plain C
  // library's copy and fill, the floor of the copies, the row mirrors and the fills.
  for (int32_t bpp = 1; bpp <= 4; ++bpp) {
    const size_t row = size_t{kW} * bpp;
    const std::string bits = std::to_string(8 * bpp);
    benchmark::RegisterBenchmark(("memcpy/rows" + bits).c_str(), [row](benchmark::State& state) {
      for (auto _ : state) {
        for (int32_t r = 0; r < kH; ++r) std::memcpy(P().b + row * r, P().a + row * r, row);
        benchmark::ClobberMemory();
      }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("memset/rows" + bits).c_str(), [row](benchmark::State& state) {
      for (auto _ : state) {
        for (int32_t r = 0; r < kH; ++r) std::memset(P().b + row * r, 7, row);
        benchmark::ClobberMemory();
      }
    })->Unit(benchmark::kMillisecond);
  }
  for (const Ours& job : OurJobs()) {
    for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
      if (!job.isReal(tier)) continue;
      const std::string name = "Image/" + job.name + "/T" + std::to_string(tier);
      // run is copied into the closure because the vector from OurJobs is gone by the time the
      // benchmark runs.
      benchmark::RegisterBenchmark(name.c_str(), [run = job.run, tier](benchmark::State& state) {
        for (auto _ : state) run(tier);
      })->Unit(benchmark::kMillisecond);
      // A job without a row in kCounterparts, such as the in-place mirrors, simply gets no libyuv
      // peer; a misspelt name would end the same way, without an error.
      for (const auto& [ours, lib] : kCounterparts) {
        if (job.name != ours) continue;
        for (const auto& [libName, runs] : theirs) {
          if (libName == lib) CompareWithLibyuv(name, runs);
        }
      }
      // These peers come on top of the libyuv ones: CopyImage24 and MirrorImage24/axis0 both move
      // whole rows and get memcpy/rows24, while FillImage32 and FillImage32Bytes share
      // memset/rows32.
      for (const char* bits : {"8", "16", "24", "32"}) {
        const std::string n = bits;
        if (job.name == "CopyImage" + n || job.name == "MirrorImage" + n + "/axis0")
          RegisterComparison(name, "memcpy/rows" + n);
        if (job.name == "FillImage" + n || job.name == "FillImage" + n + "Bytes")
          RegisterComparison(name, "memset/rows" + n);
      }
      // T0 is the yardstick here, so it is not compared with itself.
      if (job.name == "MulConstant8InPlace/s7" && tier > 0) RegisterComparison(name, "Image/MulConstant8InPlace/s7/T0");
    }
  }
  return true;
}();

}  // namespace
