// Every pixel entry (conversions, checksums, the image operations the image
// benchmarks leave out, filter) per real tier at 1920 x 1080, beside libyuv
// (limited to SSE2 to SSE4.1 and unrestricted) and zlib doing the same job.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "bench/library_comparison.h"
#include "bench/libyuv_runs.h"
#include "bench/pseudo_random_bytes.h"
#include "primitives/checksum/checksums.h"
#include "primitives/filter/image_filter.h"
#include "primitives/image/image_operations.h"
#include "primitives/pixel/pixel_conversions.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

// One picture in every layout, shared by all benchmarks; a one-pixel border
// on each side serves the 3 x 3 filter.
struct Frame {
  // Every buffer has the same size, 1922 * 1082 * 4 = 8,318,416 bytes, enough for the widest pixel
  // with the border. Smaller layouts fill only the front, which lets entries borrow a buffer for
  // another format, such as out32 for packed 4:2:2 output or rgb32 as an NV12 luma plane.
  Frame() {
    std::vector<uint8_t>* all[] = {&rgb32, &rgb24, &packed, &y, &u, &v, &u422, &v422, &uv, &out32, &out24};
    for (auto* b : all) b->resize(static_cast<size_t>(kWidth + 2) * (kHeight + 2) * 4);
    uint32_t x = 12345;
    // Each fill's result seeds the next, so the order of the list above decides what every buffer
    // starts with.
    for (auto* b : all) x = FillPseudoRandomBytes(*b, x);
  }
  std::vector<uint8_t> rgb32, rgb24, packed, y, u, v, u422, v422, uv, out32, out24;
  // Row steps in bytes without the border: 7680, 5760, 3840, 1920 and 960. sC is for one chroma
  // plane of half width; interleaved chroma uses sY, as 960 pairs take 1920 bytes. The filter
  // works out its own source step, border included.
  const int32_t s32 = kWidth * 4, s24 = kWidth * 3, sPacked = kWidth * 2, sY = kWidth, sC = kWidth / 2;
};

// Made at the first call, which is the one in Theirs during registration, so the filling of the
// buffers is not timed.
Frame& F() {
  static Frame frame;
  return frame;
}

// Keeps plane pointers and steps together. Destinations pass planes as it is; In() gives the same
// array with read-only bytes for entries that take the planes as their source.
struct PlaneSet {
  uint8_t* planes[3];
  int32_t steps[3];
  const uint8_t* const* In() const { return planes; }
};
// Three planes in the order Y, U, V; the chroma has half width and 540 rows here, against 1080
// rows in P422. Both sets share y, which planar outputs overwrite, so what a job reads depends on
// the jobs run before it; no pixel value is checked.
PlaneSet P420() { return {{F().y.data(), F().u.data(), F().v.data()}, {F().sY, F().sC, F().sC}}; }
PlaneSet P422() { return {{F().y.data(), F().u422.data(), F().v422.data()}, {F().sY, F().sC, F().sC}}; }

struct Entry {
  std::string name;
  std::function<bool(int32_t)> isReal;
  std::function<void(int32_t)> run;
  int64_t bytes;  // bytes the operation reads, for the throughput column
};

template <typename Sig>
std::function<bool(int32_t)> Real(const PrimitiveDispatchTable<Sig>& t) {
  return [&t](int32_t tier) { return t.IsRealSlot(tier); };
}

const int32_t kBox[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};

// Builds the list that registration walks, from three shapes of closure: packedIn for one source
// and one destination, lambdas of their own where planes, a trailing argument or a checksum come
// in, and filter for bordered input. The names are keys, so a renamed entry loses its peer unless
// kCounterparts follows.
std::vector<Entry> Entries() {
  // Pixels in a picture, 2,073,600, as the base of every entry's bytes figure: times 4 for RGB32
  // is 8,294,400, times 2 for packed 4:2:2 is 4,147,200. For 4:2:0 the product is taken before the
  // halving, so px * 3 / 2 gives 3,110,400 exactly; px * (3 / 2) would drop to px.
  const int64_t px = int64_t{kWidth} * kHeight;
  // Takes pointers to members of Frame instead of buffers, so the entry is described now and the
  // addresses are looked up when it runs. The step is named apart from the buffer because a buffer
  // may hold another layout: SwapYuy2ToUyvy writes out32 with sPacked.
  auto packedIn = [](auto& table, std::vector<uint8_t> Frame::*src, const int32_t Frame::*srcStep,
                     std::vector<uint8_t> Frame::*dst, const int32_t Frame::*dstStep) {
    return [&table, src, srcStep, dst, dstStep](int32_t t) {
      Frame& f = F();
      table.slots[t]((f.*src).data(), f.*srcStep, (f.*dst).data(), f.*dstStep, kWidth, kHeight);
    };
  };
  std::vector<Entry> e = {
      {"ConvertRgb32ToUyvy", Real(ConvertRgb32ToUyvyTable),
       packedIn(ConvertRgb32ToUyvyTable, &Frame::rgb32, &Frame::s32, &Frame::packed, &Frame::sPacked), px * 4},
      {"ConvertRgb32ToYuy2", Real(ConvertRgb32ToYuy2Table),
       packedIn(ConvertRgb32ToYuy2Table, &Frame::rgb32, &Frame::s32, &Frame::packed, &Frame::sPacked), px * 4},
      {"ConvertRgb24ToYuy2", Real(ConvertRgb24ToYuy2Table),
       packedIn(ConvertRgb24ToYuy2Table, &Frame::rgb24, &Frame::s24, &Frame::packed, &Frame::sPacked), px * 3},
      {"ConvertUyvyToRgb32", Real(ConvertUyvyToRgb32Table),
       [](int32_t t) {
         // Written out rather than passed through packedIn because this signature has a seventh
         // argument after the height.
         ConvertUyvyToRgb32Table.slots[t](F().packed.data(), F().sPacked, F().out32.data(), F().s32, kWidth, kHeight,
                                          255);
       },
       px * 2},
      {"SwapYuy2ToUyvy", Real(SwapYuy2ToUyvyTable),
       packedIn(SwapYuy2ToUyvyTable, &Frame::packed, &Frame::sPacked, &Frame::out32, &Frame::sPacked), px * 2},
      {"ConvertYuy2ToRgb32", Real(ConvertYuy2ToRgb32Table),
       [](int32_t t) {
         ConvertYuy2ToRgb32Table.slots[t](F().packed.data(), F().sPacked, F().out32.data(), F().s32, kWidth, kHeight,
                                          255);
       },
       px * 2},
      {"ConvertYuy2ToRgb24", Real(ConvertYuy2ToRgb24Table),
       packedIn(ConvertYuy2ToRgb24Table, &Frame::packed, &Frame::sPacked, &Frame::out24, &Frame::s24), px * 2},
      {"SwapUyvyToYuy2", Real(SwapUyvyToYuy2Table),
       packedIn(SwapUyvyToYuy2Table, &Frame::packed, &Frame::sPacked, &Frame::out32, &Frame::sPacked), px * 2},
      {"ConvertPlanar422ToYuy2", Real(ConvertPlanar422ToYuy2Table),
       [](int32_t t) {
         auto p = P422();
         ConvertPlanar422ToYuy2Table.slots[t](p.In(), p.steps, F().out32.data(), F().sPacked, kWidth, kHeight);
       },
       px * 2},
      {"ConvertYuy2ToPlanar422", Real(ConvertYuy2ToPlanar422Table),
       [](int32_t t) {
         auto p = P422();
         ConvertYuy2ToPlanar422Table.slots[t](F().packed.data(), F().sPacked, p.planes, p.steps, kWidth, kHeight);
       },
       px * 2},
      {"ConvertUyvyToPlanar422", Real(ConvertUyvyToPlanar422Table),
       [](int32_t t) {
         auto p = P422();
         ConvertUyvyToPlanar422Table.slots[t](F().packed.data(), F().sPacked, p.planes, p.steps, kWidth, kHeight);
       },
       px * 2},
      {"SwapYuy2Chroma", Real(SwapYuy2ChromaTable),
       packedIn(SwapYuy2ChromaTable, &Frame::packed, &Frame::sPacked, &Frame::out32, &Frame::sPacked), px * 2},
      {"ConvertPlanar420ToYuy2", Real(ConvertPlanar420ToYuy2Table),
       [](int32_t t) {
         auto p = P420();
         ConvertPlanar420ToYuy2Table.slots[t](p.In(), p.steps, F().out32.data(), F().sPacked, kWidth, kHeight);
       },
       px * 3 / 2},
      {"ConvertPlanar420ToUyvy", Real(ConvertPlanar420ToUyvyTable),
       [](int32_t t) {
         auto p = P420();
         ConvertPlanar420ToUyvyTable.slots[t](p.In(), p.steps, F().out32.data(), F().sPacked, kWidth, kHeight);
       },
       px * 3 / 2},
      {"ConvertPlanar420InterlacedToUyvy", Real(ConvertPlanar420InterlacedToUyvyTable),
       [](int32_t t) {
         // Same planes, output and byte count as ConvertPlanar420ToUyvy, so the two timings can be
         // set side by side; kCounterparts has no libyuv job for this one.
         auto p = P420();
         ConvertPlanar420InterlacedToUyvyTable.slots[t](p.In(), p.steps, F().out32.data(), F().sPacked, kWidth,
                                                        kHeight);
       },
       px * 3 / 2},
      {"ConvertYuy2ToPlanar420Yv12", Real(ConvertYuy2ToPlanar420Yv12Table),
       [](int32_t t) {
         auto p = P420();
         ConvertYuy2ToPlanar420Yv12Table.slots[t](F().packed.data(), F().sPacked, p.planes, p.steps, kWidth, kHeight);
       },
       px * 2},
      {"ConvertYuy2ToPlanar420", Real(ConvertYuy2ToPlanar420Table),
       [](int32_t t) {
         auto p = P420();
         ConvertYuy2ToPlanar420Table.slots[t](F().packed.data(), F().sPacked, p.planes, p.steps, kWidth, kHeight);
       },
       px * 2},
      {"ConvertUyvyToPlanar420", Real(ConvertUyvyToPlanar420Table),
       [](int32_t t) {
         auto p = P420();
         ConvertUyvyToPlanar420Table.slots[t](F().packed.data(), F().sPacked, p.planes, p.steps, kWidth, kHeight);
       },
       px * 2},
      {"ConvertUyvyToPlanar420Interlaced", Real(ConvertUyvyToPlanar420InterlacedTable),
       [](int32_t t) {
         auto p = P420();
         ConvertUyvyToPlanar420InterlacedTable.slots[t](F().packed.data(), F().sPacked, p.planes, p.steps, kWidth,
                                                        kHeight);
       },
       px * 2},
      {"ConvertRgb24ToPlanar420", Real(ConvertRgb24ToPlanar420Table),
       [](int32_t t) {
         auto p = P420();
         ConvertRgb24ToPlanar420Table.slots[t](F().rgb24.data(), F().s24, p.planes, p.steps, kWidth, kHeight);
       },
       px * 3},
      {"ConvertRgb32ToPlanar420", Real(ConvertRgb32ToPlanar420Table),
       [](int32_t t) {
         auto p = P420();
         ConvertRgb32ToPlanar420Table.slots[t](F().rgb32.data(), F().s32, p.planes, p.steps, kWidth, kHeight);
       },
       px * 4},
      {"ConvertPlanar420ToRgb24", Real(ConvertPlanar420ToRgb24Table),
       [](int32_t t) {
         auto p = P420();
         ConvertPlanar420ToRgb24Table.slots[t](p.In(), p.steps, F().out24.data(), F().s24, kWidth, kHeight);
       },
       px * 3 / 2},
      {"ConvertPlanar420ToRgb32", Real(ConvertPlanar420ToRgb32Table),
       [](int32_t t) {
         auto p = P420();
         ConvertPlanar420ToRgb32Table.slots[t](p.In(), p.steps, F().out32.data(), F().s32, kWidth, kHeight, 255);
       },
       px * 3 / 2},
      {"ConvertNv12ToPlanar420", Real(ConvertNv12ToPlanar420Table),
       [](int32_t t) {
         // NV12 is a luma plane and one plane of interleaved U and V. The front of rgb32 serves as
         // the luma, and uv is read with the luma's step, since 960 pairs of chroma bytes fill
         // 1920 bytes.
         auto p = P420();
         ConvertNv12ToPlanar420Table.slots[t](F().rgb32.data(), F().sY, F().uv.data(), F().sY, p.planes, p.steps,
                                              kWidth, kHeight);
       },
       px * 3 / 2},
      {"ConvertYuy2ToPlanar422Yv16", Real(ConvertYuy2ToPlanar422Yv16Table),
       [](int32_t t) {
         auto p = P422();
         ConvertYuy2ToPlanar422Yv16Table.slots[t](F().packed.data(), F().sPacked, p.planes, p.steps, kWidth, kHeight);
       },
       px * 2},
      {"ConvertRgb32ToPlanar422", Real(ConvertRgb32ToPlanar422Table),
       [](int32_t t) {
         auto p = P422();
         ConvertRgb32ToPlanar422Table.slots[t](F().rgb32.data(), F().s32, p.planes, p.steps, kWidth, kHeight);
       },
       px * 4},
      {"ConvertRgb24ToPlanar422", Real(ConvertRgb24ToPlanar422Table),
       [](int32_t t) {
         auto p = P422();
         ConvertRgb24ToPlanar422Table.slots[t](F().rgb24.data(), F().s24, p.planes, p.steps, kWidth, kHeight);
       },
       px * 3},
      {"ConvertPlanar420ToNv12", Real(ConvertPlanar420ToNv12Table),
       [](int32_t t) {
         auto p = P420();
         ConvertPlanar420ToNv12Table.slots[t](p.In(), p.steps, F().out32.data(), F().sY, F().out24.data(), F().sY,
                                              kWidth, kHeight);
       },
       px * 3 / 2},
      {"ConvertPlanar422ToYuy2Yv16", Real(ConvertPlanar422ToYuy2Yv16Table),
       [](int32_t t) {
         auto p = P422();
         ConvertPlanar422ToYuy2Yv16Table.slots[t](p.In(), p.steps, F().out32.data(), F().sPacked, kWidth, kHeight);
       },
       px * 2},
      {"ConvertPlanar422ToRgb24", Real(ConvertPlanar422ToRgb24Table),
       [](int32_t t) {
         auto p = P422();
         ConvertPlanar422ToRgb24Table.slots[t](p.In(), p.steps, F().out24.data(), F().s24, kWidth, kHeight);
       },
       px * 2},
      {"ComputeAdler32", Real(ComputeAdler32Table),
       [](int32_t t) {
         // Adler-32 starts from 1, the value the zlib run passes too. v is set anew on each run
         // and read back through DoNotOptimize, so the checksum's result counts as used.
         uint32_t v = 1;
         ComputeAdler32Table.slots[t](F().rgb32.data(), kWidth * kHeight * 4, &v);
         benchmark::DoNotOptimize(v);
       },
       px * 4},
      {"ComputeCrc32c", Real(ComputeCrc32cTable),
       [](int32_t t) {
         // CRC-32C conventionally starts with all bits set. No peer is registered for this entry:
         // zlib's crc32 uses another polynomial, so its result is a different checksum.
         uint32_t v = ~0u;
         ComputeCrc32cTable.slots[t](F().rgb32.data(), kWidth * kHeight * 4, &v);
         benchmark::DoNotOptimize(v);
       },
       px * 4},
      {"ComputeCrc32", Real(ComputeCrc32Table),
       [](int32_t t) {
         uint32_t v = 0;
         ComputeCrc32Table.slots[t](F().rgb32.data(), kWidth * kHeight * 4, &v);
         benchmark::DoNotOptimize(v);
       },
       px * 4},
      {"ConvertRgb32ToRgb24", Real(ConvertRgb32ToRgb24Table),
       packedIn(ConvertRgb32ToRgb24Table, &Frame::rgb32, &Frame::s32, &Frame::out24, &Frame::s24), px * 4},
      {"ConvertRgb24ToRgb32", Real(ConvertRgb24ToRgb32Table),
       packedIn(ConvertRgb24ToRgb32Table, &Frame::rgb24, &Frame::s24, &Frame::out32, &Frame::s32), px * 3},
      {"AddConstant32InPlace", Real(AddConstant32InPlaceTable),
       [](int32_t t) {
         // Works in place on out32, so each iteration adds to the bytes the last one left. The 1
         // at the end is the scale, where the image benchmarks time scale 0.
         static const uint8_t v[4] = {1, 2, 3, 0};
         AddConstant32InPlaceTable.slots[t](v, F().out32.data(), F().s32, kWidth, kHeight, 1);
       },
       px * 4},
      {"AddConstant24InPlace", Real(AddConstant24InPlaceTable),
       [](int32_t t) {
         static const uint8_t v[3] = {1, 2, 3};
         AddConstant24InPlaceTable.slots[t](v, F().out24.data(), F().s24, kWidth, kHeight, 1);
       },
       px * 3},
      {"MulConstant8InPlace", Real(MulConstant8InPlaceTable),
       [](int32_t t) { MulConstant8InPlaceTable.slots[t](3, F().out32.data(), F().sY, kWidth, kHeight, 2); }, px},
  };
  // The 3 x 3 box filter reads one pixel beyond the destination on every side.
  auto filter = [](const PrimitiveDispatchTable<FilterImageFn>& table, int32_t n) {
    return [&table, n](int32_t t) {
      // The source step counts the border, (1920 + 2) * n, while the destination has none: 7688
      // against 7680 bytes at 4 bytes a pixel.
      const int32_t step = (kWidth + 2) * n;
      // The source starts one row and one pixel in, at byte 7688 + 4 = 7692 for n = 4, so the
      // filter's reads to the left and above stay in the buffer. Reads to the right and below
      // reach row 1081, counted from 0, which for 4-byte pixels ends exactly at the buffer's last
      // byte; a smaller Frame buffer would be overrun.
      table.slots[t](F().rgb32.data() + step + n, step, F().out32.data(), kWidth * n, kWidth, kHeight, kBox, 3, 3, 1, 1,
                     9);
    };
  };
  e.push_back({"FilterImage32", Real(FilterImage32Table), filter(FilterImage32Table, 4), px * 4});
  e.push_back({"FilterImage24", Real(FilterImage24Table), filter(FilterImage24Table, 3), px * 3});
  e.push_back({"FilterImage8", Real(FilterImage8Table), filter(FilterImage8Table, 1), px});
  return e;
}

// The same jobs done by the libraries users would otherwise pick.
std::vector<std::pair<std::string, std::function<void()>>> Theirs() {
  using namespace libyuv;
  // f refers to the static frame, so the closures below may keep it by reference after this
  // function returns; w and h are locals and are copied.
  auto& f = F();
  const int w = kWidth, h = kHeight;
  // Each job uses the source, destination and steps of the entry it is paired with, so both sides
  // move the same memory. The names serve as keys for kCounterparts and as the middle part of the
  // registered names.
  return {
      {"ARGBToUYVY", [&f, w, h] { ARGBToUYVY(f.rgb32.data(), f.s32, f.packed.data(), f.sPacked, w, h); }},
      {"ARGBToYUY2", [&f, w, h] { ARGBToYUY2(f.rgb32.data(), f.s32, f.packed.data(), f.sPacked, w, h); }},
      {"UYVYToARGB", [&f, w, h] { UYVYToARGB(f.packed.data(), f.sPacked, f.out32.data(), f.s32, w, h); }},
      {"YUY2ToARGB", [&f, w, h] { YUY2ToARGB(f.packed.data(), f.sPacked, f.out32.data(), f.s32, w, h); }},
      {"I422ToYUY2",
       [&f, w, h] {
         I422ToYUY2(f.y.data(), f.sY, f.u422.data(), f.sC, f.v422.data(), f.sC, f.out32.data(), f.sPacked, w, h);
       }},
      {"YUY2ToI422",
       [&f, w, h] {
         YUY2ToI422(f.packed.data(), f.sPacked, f.y.data(), f.sY, f.u422.data(), f.sC, f.v422.data(), f.sC, w, h);
       }},
      {"I420ToYUY2",
       [&f, w, h] {
         I420ToYUY2(f.y.data(), f.sY, f.u.data(), f.sC, f.v.data(), f.sC, f.out32.data(), f.sPacked, w, h);
       }},
      {"I420ToUYVY",
       [&f, w, h] {
         I420ToUYVY(f.y.data(), f.sY, f.u.data(), f.sC, f.v.data(), f.sC, f.out32.data(), f.sPacked, w, h);
       }},
      {"YUY2ToI420",
       [&f, w, h] {
         YUY2ToI420(f.packed.data(), f.sPacked, f.y.data(), f.sY, f.u.data(), f.sC, f.v.data(), f.sC, w, h);
       }},
      {"UYVYToI420",
       [&f, w, h] {
         UYVYToI420(f.packed.data(), f.sPacked, f.y.data(), f.sY, f.u.data(), f.sC, f.v.data(), f.sC, w, h);
       }},
      {"RGB24ToI420",
       [&f, w, h] { RGB24ToI420(f.rgb24.data(), f.s24, f.y.data(), f.sY, f.u.data(), f.sC, f.v.data(), f.sC, w, h); }},
      {"ARGBToI420",
       [&f, w, h] { ARGBToI420(f.rgb32.data(), f.s32, f.y.data(), f.sY, f.u.data(), f.sC, f.v.data(), f.sC, w, h); }},
      {"I420ToRGB24",
       [&f, w, h] { I420ToRGB24(f.y.data(), f.sY, f.u.data(), f.sC, f.v.data(), f.sC, f.out24.data(), f.s24, w, h); }},
      {"I420ToARGB",
       [&f, w, h] { I420ToARGB(f.y.data(), f.sY, f.u.data(), f.sC, f.v.data(), f.sC, f.out32.data(), f.s32, w, h); }},
      {"NV12ToI420",
       [&f, w, h] {
         NV12ToI420(f.rgb32.data(), f.sY, f.uv.data(), f.sY, f.y.data(), f.sY, f.u.data(), f.sC, f.v.data(), f.sC, w,
                    h);
       }},
      {"ARGBToI422",
       [&f, w, h] {
         ARGBToI422(f.rgb32.data(), f.s32, f.y.data(), f.sY, f.u422.data(), f.sC, f.v422.data(), f.sC, w, h);
       }},
      {"I420ToNV12",
       [&f, w, h] {
         I420ToNV12(f.y.data(), f.sY, f.u.data(), f.sC, f.v.data(), f.sC, f.out32.data(), f.sY, f.out24.data(), f.sY, w,
                    h);
       }},
      {"ARGBToRGB24", [&f, w, h] { ARGBToRGB24(f.rgb32.data(), f.s32, f.out24.data(), f.s24, w, h); }},
      {"RGB24ToARGB", [&f, w, h] { RGB24ToARGB(f.rgb24.data(), f.s24, f.out32.data(), f.s32, w, h); }},
  };
}

// Our entry and the library job that does the same work.
const std::pair<const char*, const char*> kCounterparts[] = {
    {"ConvertRgb32ToUyvy", "ARGBToUYVY"},       {"ConvertRgb32ToYuy2", "ARGBToYUY2"},
    {"ConvertUyvyToRgb32", "UYVYToARGB"},       {"ConvertYuy2ToRgb32", "YUY2ToARGB"},
    {"ConvertPlanar422ToYuy2", "I422ToYUY2"},   {"ConvertYuy2ToPlanar422", "YUY2ToI422"},
    {"ConvertPlanar420ToYuy2", "I420ToYUY2"},   {"ConvertPlanar420ToUyvy", "I420ToUYVY"},
    {"ConvertYuy2ToPlanar420", "YUY2ToI420"},   {"ConvertUyvyToPlanar420", "UYVYToI420"},
    {"ConvertRgb24ToPlanar420", "RGB24ToI420"}, {"ConvertRgb32ToPlanar420", "ARGBToI420"},
    {"ConvertPlanar420ToRgb24", "I420ToRGB24"}, {"ConvertPlanar420ToRgb32", "I420ToARGB"},
    {"ConvertNv12ToPlanar420", "NV12ToI420"},   {"ConvertRgb32ToPlanar422", "ARGBToI422"},
    {"ConvertPlanar420ToNv12", "I420ToNV12"},   {"ConvertRgb32ToRgb24", "ARGBToRGB24"},
    {"ConvertRgb24ToRgb32", "RGB24ToARGB"},
};

// Registers everything during static initialisation, before main: the libyuv jobs first, so their
// run names are at hand, then our entries and last the zlib runs. isReal is asked here, so the
// tables must be set up by then.
const bool kRegistered = [] {
  std::vector<std::pair<std::string, LibyuvRunNames>> theirs;
  for (auto& [name, job] : Theirs()) theirs.emplace_back(name, RegisterLibyuvRuns(name, job));
  for (const Entry& entry : Entries()) {
    for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
      if (!entry.isReal(tier)) continue;
      const std::string name = "Ours/" + entry.name + "/T" + std::to_string(tier);
      // The whole entry is copied into the closure, because the vector that Entries returned is
      // destroyed before the benchmarks run.
      benchmark::RegisterBenchmark(name.c_str(), [entry, tier](benchmark::State& state) {
        for (auto _ : state) entry.run(tier);
        // Set after the loop, when iterations() is the final count: 100 iterations of an RGB32
        // entry report 829,440,000 bytes.
        state.SetBytesProcessed(state.iterations() * entry.bytes);
      })->Unit(benchmark::kMillisecond);
      // An entry without a row in kCounterparts, such as SwapYuy2Chroma, gets no libyuv peer and
      // no message; a match records both the limited and the unrestricted run for this tier.
      for (const auto& [ours, lib] : kCounterparts) {
        if (entry.name != ours) continue;
        for (const auto& [libName, runs] : theirs) {
          if (libName == lib) CompareWithLibyuv(name, runs);
        }
      }
      // The zlib runs are registered further down; only their names are recorded here, so the
      // order does not matter, but the text must be the same in both places.
      if (entry.name == "ComputeAdler32") RegisterComparison(name, "zlib/adler32");
      if (entry.name == "ComputeCrc32") RegisterComparison(name, "zlib/crc32");
    }
  }
  // The same 8,294,400 bytes of rgb32 that our checksum entries read. The product is formed in
  // uLong and then narrowed to uInt, zlib's length type, which it fits.
  const uLong length = static_cast<uLong>(kWidth) * kHeight * 4;
  benchmark::RegisterBenchmark("zlib/adler32", [length](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(adler32(1, F().rgb32.data(), static_cast<uInt>(length)));
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("zlib/crc32", [length](benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, F().rgb32.data(), static_cast<uInt>(length)));
  })->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
