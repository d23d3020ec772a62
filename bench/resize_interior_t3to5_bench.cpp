// The 8-bit interior resize kernels of tiers 3 and 5 on a 1920 x 1080 to
// 1280 x 720 interior, in 32-, 24- and 8-bit pixels: nearest and linear
// beside libyuv (restricted to SSE2 .. SSE4.1, like our tiers, and
// unrestricted), cubic and Lanczos-3 beside libswscale's bicubic and Lanczos
// scalers. Offsets and weights are built once, outside the timing.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <libyuv/scale_rgb.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/library_comparison.h"
#include "bench/pseudo_random_bytes.h"
#include "primitives/resize/kernels/resize_kernel_table.h"
#include "primitives/resize/kernels/resize_weights.h"

namespace {

// Static initialisation registers two kernel runs, tiers 3 and 5, for each pixel format and
// family, followed by the library runs they are compared with. Each benchmark first asks Setup for
// the Interior of its family and channel count, which is built on first use and then shared by the
// kernels and the libraries, so all of them read the same source picture. RunKernel and
// LibyuvScale then work on that Interior inside the timed loop. MakeAxis supplies the positions
// from which Setup derives offsets and weights.
constexpr int32_t kSrcW = 1920, kSrcH = 1080, kDstW = 1280, kDstH = 720;

struct AlignedFree {
    // Memory from aligned_alloc has to be given back with free; unique_ptr's default deleter would
    // use delete.
    void operator()(void* p) const { std::free(p); }
};
using Aligned = std::unique_ptr<uint8_t, AlignedFree>;
// The size is rounded up because aligned_alloc expects a multiple of the alignment: 100 bytes
// become 128. The contents are left uninitialised.
Aligned Allocate(size_t bytes) { return Aligned(static_cast<uint8_t*>(std::aligned_alloc(64, (bytes + 63) & ~size_t{63}))); }

struct Format {
    const char* name;
    int32_t channels;
    AVPixelFormat sws;
};

const Format kFormats[] = {
    {"32", 4, AV_PIX_FMT_BGRA},
    {"24", 3, AV_PIX_FMT_BGR24},
    {"8", 1, AV_PIX_FMT_GRAY8},
};

// One axis as the resize-with-shift driver maps it for a factor of
// dst / src: anchors with every tap inside, fractions, and the weights of
// each family.
struct Axis {
    // Counted in pixels or rows; Setup turns them into byte offsets.
    std::vector<int32_t> index;
    std::vector<float> fraction;
    std::vector<uint16_t> q14;  // linear weights of the lower / right tap
};

// Maps destination centres to the source, with lo and hi as the first and last anchor whose taps
// all lie inside. At a scale of 1.5, pixel 1 of a linear axis lands on 1.75: anchor 1, fraction
// 0.75, weight 12288.
Axis MakeAxis(int32_t srcN, int32_t dstN, int32_t lo, int32_t hi, bool nearest)
{
    Axis a;
    const double scale = static_cast<double>(srcN) / dstN;
    for (int32_t i = 0; i < dstN; ++i) {
        const double p = nearest ? (i + 0.5) * scale : (i + 0.5) * scale - 0.5;
        int32_t n = std::clamp(static_cast<int32_t>(std::floor(p)), lo, hi);
        // Measured from the anchor after clamping, so it can leave 0 to 1 at the edges and is
        // clamped as well. For cubic columns, pixel 0 at 0.25 has anchor 1 and -0.75 becomes 0;
        // the last one at 1918.75 has anchor 1917 and 1.75 becomes 1, which puts it on pixel 1918.
        const float t = nearest ? 0.0f : static_cast<float>(std::clamp(p - n, 0.0, 1.0));
        a.index.push_back(n);
        a.fraction.push_back(t);
        // The addend keeps a product a hair below a whole number from being truncated one too low.
        // A fraction of 1 gives 16384, which still fits.
        a.q14.push_back(static_cast<uint16_t>(std::trunc(t * 16384.0 + 1e-7)));
    }
    return a;
}

// Owns everything one kernel call needs. The weights are raw bytes whose type and layout depend on
// the family, which is not recorded here, so the caller has to keep track of it.
struct Interior {
    int32_t channels;
    Aligned src, dst;
    std::vector<int32_t> rowOffsets, colOffsets;
    Aligned colWeights, rowWeights;
    Aligned buffers[6];
};

enum class Family { Nearest, Linear, Cubic, Lanczos3 };

// Returns the cached data for a family and channel count, building it on the first request. The
// second index is the channel count itself, hence five places for values up to 4. Slots are never
// cleared, so the reference stays good, and later runs find the output picture as the previous one
// left it.
Interior& Setup(Family f, int32_t channels)
{
    static std::unique_ptr<Interior> cache[4][5];
    auto& slot = cache[static_cast<int>(f)][channels];
    if (slot)
        return *slot;
    slot = std::make_unique<Interior>();
    Interior& in = *slot;
    in.channels = channels;
    std::vector<uint8_t> bytes(static_cast<size_t>(kSrcW) * kSrcH * channels);
    FillPseudoRandomBytes(bytes, 2463534242u);
    // The random bytes are copied into 64-byte aligned memory, which a plain vector does not
    // promise.
    in.src = Allocate(bytes.size());
    std::copy(bytes.begin(), bytes.end(), in.src.get());
    in.dst = Allocate(static_cast<size_t>(kDstW) * kDstH * channels);
    // Taps before and after the anchor: with the anchor itself they make 1, 2, 4 or 6. They set
    // the anchor range below; for Lanczos-3 columns it is 2 to 1916, whose last tap is pixel 1919.
    const int32_t reach = f == Family::Lanczos3 ? 2 : f == Family::Cubic ? 1 : 0;
    const int32_t tail = f == Family::Lanczos3 ? 3 : f == Family::Cubic ? 2 : f == Family::Linear ? 1 : 0;
    const bool nearest = f == Family::Nearest;
    const Axis cols = MakeAxis(kSrcW, kDstW, reach, kSrcW - 1 - tail, nearest);
    const Axis rows = MakeAxis(kSrcH, kDstH, reach, kSrcH - 1 - tail, nearest);
    const int32_t srcStep = kSrcW * channels;
    // With four channels a row is 7680 bytes, so anchor row 2 becomes offset 15360 and anchor
    // column 2 becomes 8.
    for (int32_t y = 0; y < kDstH; ++y)
        in.rowOffsets.push_back(rows.index[y] * srcStep);
    for (int32_t x = 0; x < kDstW; ++x)
        in.colOffsets.push_back(cols.index[x] * channels);
    // Four floats per pixel is more than linear needs, as it stores two uint16_t values per column
    // and one per row. Nearest leaves the weight memory unwritten.
    const int32_t taps = f == Family::Lanczos3 ? 6 : 4;
    in.colWeights = Allocate(static_cast<size_t>(kDstW) * taps * 4);
    in.rowWeights = Allocate(static_cast<size_t>(kDstH) * taps * 4);
    if (f == Family::Linear) {
        uint16_t* cw = reinterpret_cast<uint16_t*>(in.colWeights.get());
        uint16_t* rw = reinterpret_cast<uint16_t*>(in.rowWeights.get());
        for (int32_t x = 0; x < kDstW; ++x) {
            // Left weight first, then right, adding up to 16384: fraction 0.25 is stored as 12288
            // and 4096.
            cw[2 * x] = static_cast<uint16_t>(16384 - cols.q14[x]);
            cw[2 * x + 1] = cols.q14[x];
        }
        // Rows carry only the lower row's weight, not a pair.
        std::copy(rows.q14.begin(), rows.q14.end(), rw);
    } else if (f == Family::Cubic) {
        MakeCatmullRomWeights(cols.fraction.data(), kDstW, reinterpret_cast<float*>(in.colWeights.get()));
        MakeCatmullRomWeights(rows.fraction.data(), kDstH, reinterpret_cast<float*>(in.rowWeights.get()));
    } else if (f == Family::Lanczos3) {
        MakeLanczos3Weights(cols.fraction.data(), kDstW, reinterpret_cast<float*>(in.colWeights.get()));
        MakeLanczos3Weights(rows.fraction.data(), kDstH, reinterpret_cast<float*>(in.rowWeights.get()));
    }
    // Each buffer holds one destination row of floats, 20480 bytes at four channels. All six exist
    // for every family, though only Lanczos-3 takes them all.
    for (auto& b : in.buffers)
        b = Allocate(static_cast<size_t>(kDstW) * channels * 4);
    return in;
}

// Picks the table entry by family and channel count. The family must be the one the Interior was
// set up for, since nothing here can tell uint16_t weights from floats.
void RunKernel(const ResizeKernelTable& t, Family f, Interior& in)
{
    const int32_t ch = in.channels;
    const int32_t srcStep = kSrcW * ch, dstStep = kDstW * ch;
    const uint8_t* s = in.src.get();
    uint8_t* d = in.dst.get();
    const int32_t* ro = in.rowOffsets.data();
    const int32_t* co = in.colOffsets.data();
    float* b[6];
    for (int k = 0; k < 6; ++k)
        b[k] = reinterpret_cast<float*>(in.buffers[k].get());
    // This float view fits cubic and Lanczos-3 only; the linear calls below pass the untyped
    // pointers instead.
    const float* rw = reinterpret_cast<const float*>(in.rowWeights.get());
    const float* cw = reinterpret_cast<const float*>(in.colWeights.get());
    switch (f) {
    case Family::Nearest:
        if (ch == 1)
            t.nearestCh1[0](s, d, dstStep, kDstW, kDstH, ro, co);
        else if (ch == 4)
            t.nearestCh4[0](s, d, dstStep, kDstW, kDstH, ro, co);
        else
            t.nearestCh3[0](s, d, dstStep, kDstW, kDstH, ro, co, 3);
        break;
    case Family::Linear:
        // The packed calls get the channel count twice, as pixel stride and as number of channels,
        // because these pixels have no padding bytes.
        if (ch == 1)
            t.linearPlane[0](s, d, srcStep, dstStep, kDstW, kDstH, ro, co, in.rowWeights.get(), in.colWeights.get(),
                             b[0], b[1]);
        else
            t.linearPacked[0](s, d, srcStep, dstStep, kDstW, kDstH, ro, co, in.rowWeights.get(), in.colWeights.get(),
                              b[0], b[1], ch, ch);
        break;
    case Family::Cubic:
        if (ch == 1)
            t.cubicPlane[0](s, d, srcStep, dstStep, kDstW, kDstH, ro, co, rw, cw, b[0], b[1], b[2], b[3]);
        else
            t.cubicPacked[0](s, d, srcStep, dstStep, kDstW, kDstH, ro, co, rw, cw, b[0], b[1], b[2], b[3], ch, ch);
        break;
    case Family::Lanczos3:
        if (ch == 1)
            t.lanczos3Plane[0](s, d, srcStep, dstStep, kDstW, kDstH, ro, co, rw, cw, b[0], b[1], b[2], b[3], b[4], b[5]);
        else
            t.lanczos3Packed[0](s, d, srcStep, dstStep, kDstW, kDstH, ro, co, rw, cw, b[0], b[1], b[2], b[3], b[4],
                                b[5], ch, ch);
        break;
    }
}

// libyuv limited to the instruction sets our tiers use, or not limited.
void LimitLibyuv(bool restricted)
{
    // Changes libyuv's flags for the whole process, so whoever limits them has to lift the limit
    // afterwards.
    libyuv::MaskCpuFlags(restricted ? (libyuv::kCpuInitialized | libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2 |
                                       libyuv::kCpuHasSSSE3 | libyuv::kCpuHasSSE41)
                                    : -1);
}

// Uses the same source and destination memory as the kernels, so content and alignment are equal
// for both sides.
void LibyuvScale(int32_t channels, libyuv::FilterMode filter, Interior& in)
{
    const uint8_t* s = in.src.get();
    uint8_t* d = in.dst.get();
    if (channels == 4)
        libyuv::ARGBScale(s, kSrcW * 4, kSrcW, kSrcH, d, kDstW * 4, kDstW, kDstH, filter);
    else if (channels == 3)
        libyuv::RGBScale(s, kSrcW * 3, kSrcW, kSrcH, d, kDstW * 3, kDstW, kDstH, filter);
    else
        libyuv::ScalePlane(s, kSrcW, kSrcW, kSrcH, d, kDstW, kDstW, kDstH, filter);
}

const bool kRegistered = [] {
    const struct {
        Family family;
        const char* name;
    } families[] = {{Family::Nearest, "nearest"}, {Family::Linear, "linear"}, {Family::Cubic, "cubic"},
                    {Family::Lanczos3, "lanczos3"}};
    for (const Format& fmt : kFormats) {
        for (const auto& fam : families) {
            const Family f = fam.family;
            const int32_t ch = fmt.channels;
            // Collects both tiers' names so that each library run registered below can be paired
            // with each of them.
            std::vector<std::string> ours;
            // The run labelled tier 5 uses the table shared by tiers 4 and 5.
            for (int tier : {3, 5}) {
                const ResizeKernelTable* t = tier == 3 ? &ResizeKernelTable_T3 : &ResizeKernelTable_T4to5;
                const std::string name =
                    std::string("Ours/ResizeInterior") + fmt.name + "_" + fam.name + "/T" + std::to_string(tier);
                benchmark::RegisterBenchmark(name.c_str(), [t, f, ch](benchmark::State& state) {
                    // Called when the benchmark runs rather than at registration, so a run that is
                    // filtered out builds nothing, and called ahead of the loop, so the work is
                    // not timed.
                    Interior& in = Setup(f, ch);
                    for (auto _ : state) {
                        RunKernel(*t, f, in);
                        benchmark::DoNotOptimize(in.dst.get());
                    }
                    state.SetItemsProcessed(state.iterations() * kDstW * kDstH);
                })->Unit(benchmark::kMillisecond);
                ours.push_back(name);
            }
            if (f == Family::Nearest || f == Family::Linear) {
                const libyuv::FilterMode filter = f == Family::Nearest ? libyuv::kFilterNone : libyuv::kFilterBilinear;
                const char* fn = ch == 4 ? "ARGBScale" : ch == 3 ? "RGBScale" : "ScalePlane";
                for (bool restricted : {true, false}) {
                    const std::string theirs = std::string("libyuv/") + fn + "_" + fam.name +
                                               (restricted ? "/SSE4.1" : "/unrestricted");
                    benchmark::RegisterBenchmark(theirs.c_str(), [ch, filter, restricted, f](benchmark::State& state) {
                        Interior& in = Setup(f, ch);
                        LimitLibyuv(restricted);
                        for (auto _ : state) {
                            LibyuvScale(ch, filter, in);
                            benchmark::DoNotOptimize(in.dst.get());
                        }
                        // Lifts the limit before the next benchmark, which may be an unrestricted
                        // one.
                        libyuv::MaskCpuFlags(-1);
                        state.SetItemsProcessed(state.iterations() * kDstW * kDstH);
                    })->Unit(benchmark::kMillisecond);
                    for (const std::string& o : ours)
                        RegisterComparison(o, theirs);
                }
            } else {
                // Only cubic and Lanczos-3 reach this branch, so a two-way choice is enough.
                const int flags = f == Family::Cubic ? SWS_BICUBIC : SWS_LANCZOS;
                const std::string theirs =
                    std::string("libswscale/") + (f == Family::Cubic ? "bicubic" : "lanczos") + "_" + fmt.name;
                const AVPixelFormat pf = fmt.sws;
                benchmark::RegisterBenchmark(theirs.c_str(), [ch, flags, pf, f](benchmark::State& state) {
                    Interior& in = Setup(f, ch);
                    // Source and destination share one pixel format, so the run measures scaling
                    // without a change of format. The context is made once, outside the timing.
                    SwsContext* ctx = sws_getContext(kSrcW, kSrcH, pf, kDstW, kDstH, pf, flags, nullptr, nullptr,
                                                     nullptr);
                    // A null context means swscale could not set up this conversion; the run is
                    // reported as failed and leaves before the loop.
                    if (!ctx) {
                        state.SkipWithError("sws_getContext failed");
                        return;
                    }
                    const uint8_t* srcPlanes[1] = {in.src.get()};
                    const int srcStrides[1] = {kSrcW * ch};
                    uint8_t* dstPlanes[1] = {in.dst.get()};
                    const int dstStrides[1] = {kDstW * ch};
                    for (auto _ : state) {
                        sws_scale(ctx, srcPlanes, srcStrides, 0, kSrcH, dstPlanes, dstStrides);
                        benchmark::DoNotOptimize(in.dst.get());
                    }
                    sws_freeContext(ctx);
                    state.SetItemsProcessed(state.iterations() * kDstW * kDstH);
                })->Unit(benchmark::kMillisecond);
                for (const std::string& o : ours)
                    RegisterComparison(o, theirs);
            }
        }
    }
    return true;
}();

} // namespace
