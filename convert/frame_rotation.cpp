// Quarter turns plane by plane through the primitives: packed 4:2:2 (and
// v210, at its 10 bits) is unpacked into three planes, each plane is brought
// to its pre-rotation shape by a linear resize (chroma: twice as wide, half
// as high, so that the result is 4:2:2 again), turned exactly and packed
// again; RGB and planar 4:2:0 planes are turned exactly. An interlaced
// picture turns field by field: a field becomes the result rows of its
// parity, resized to half the width and twice the height first, the two
// fields one source pixel apart so that they keep their places between each
// other; the columns this leaves are blackened in YUV pictures.
#include "convert/frame_rotation.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "convert/conversion_status.h"
#include "convert/frame_geometry.h"
#include "convert/picture_planes.h"
#include "convert/v210_routines.h"
#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "platform/com/object_base.h"
#include "primitives/pixel/pixel_conversions.h"
#include "primitives/resize/resize_by_factor.h"
#include "primitives/rotate/rotate_image.h"
#include "primitives/rotate/rotate_layout.h"

namespace {

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

bool IsPacked422(eZTCC fcc) { return fcc == eZTCC_UYVY || fcc == eZTCC_HDYC || fcc == eZTCC_YUY2 || fcc == eZTCC_YVYU; }

bool IsTurnedRgb(eZTCC fcc) { return fcc == eZTCC_RGB24 || fcc == eZTCC_RGB32 || fcc == eZTCC_ARGB32; }

bool IsTurnedPlanar(eZTCC fcc) { return fcc == eZTCC_I420 || fcc == eZTCC_YV12 || fcc == eZTCC_NV12; }

// Pixels the primitives move: 8-bit samples one, three or four a pixel, and
// single 16-bit samples (v210 at 10 bits, NV12's chroma pairs as whole
// pixels in exact turns).
enum class Pixel { U8x1, U8x3, U8x4, U16x1 };

int32_t BytesOf(Pixel p) { return p == Pixel::U8x3 ? 3 : p == Pixel::U8x4 ? 4 : p == Pixel::U16x1 ? 2 : 1; }

struct Plane {
  uint8_t* data;
  ptrdiff_t step;  // bytes; negative for a picture read from its last stored row
  int32_t width, height;
};

// Blocks kept from one turn to the next, for any thread. A turn of a
// 1080-line frame asks for about 12 MB in a few blocks, of the same sizes
// frame after frame; fresh blocks cost as much in page faults as the turn's
// own work. A block is handed out again only for the same size, so that
// every block is allocated to the byte as before (a sanitizer build still
// sees reads past it). Slots for every block one turn asks for; past the
// limit of bytes kept, the oldest kept blocks are released first. Not per
// thread: the modules' thread-local storage has room for a few bytes only.
// A module may tie the blocks to its objects (KeepRotationScratchWhile).
class ScratchCache {
 public:
  static constexpr int kSlots = 6;
  static constexpr size_t kBytesKept = size_t(64) << 20;

  std::unique_ptr<uint8_t[]> Take(size_t n) {
    std::lock_guard<std::mutex> guard(lock_);
    for (int i = 0; i < kSlots; ++i)
      if (blocks_[i] && sizes_[i] == n) {
        kept_ -= n;
        sizes_[i] = 0;
        return std::move(blocks_[i]);
      }
    return nullptr;
  }
  void Give(std::unique_ptr<uint8_t[]> block, size_t size) {
    if (!block || size > kBytesKept) return;
    std::lock_guard<std::mutex> guard(lock_);
    // Asked under the lock: a release that follows the end of keeping
    // waits for this block and frees it with the rest.
    if (bool (*keep)() = keepWhile_.load(std::memory_order_acquire); keep && !keep()) return;
    int slot = -1;
    for (int i = 0; i < kSlots && slot < 0; ++i)
      if (!blocks_[i]) slot = i;
    for (int k = 0; k < kSlots && (slot < 0 || kept_ + size > kBytesKept); ++k) {
      const int oldest = order_[k];
      Release(oldest);
      if (slot < 0) slot = oldest;
    }
    blocks_[slot] = std::move(block);
    sizes_[slot] = size;
    kept_ += size;
    // Newest last in the order of release.
    int at = 0;
    while (order_[at] != slot) ++at;
    for (; at + 1 < kSlots; ++at) order_[at] = order_[at + 1];
    order_[kSlots - 1] = slot;
  }
  void KeepWhile(bool (*keep)()) { keepWhile_.store(keep, std::memory_order_release); }
  void ReleaseAll() {
    std::lock_guard<std::mutex> guard(lock_);
    for (int i = 0; i < kSlots; ++i) Release(i);
  }
  size_t Kept() {
    std::lock_guard<std::mutex> guard(lock_);
    return kept_;
  }

 private:
  void Release(int i) {
    kept_ -= sizes_[i];
    sizes_[i] = 0;
    blocks_[i].reset();
  }
  std::mutex lock_;
  std::unique_ptr<uint8_t[]> blocks_[kSlots];
  size_t sizes_[kSlots] = {};
  int order_[kSlots] = {0, 1, 2, 3, 4, 5};
  size_t kept_ = 0;
  std::atomic<bool (*)()> keepWhile_{nullptr};
};

// Never destroyed: a module's last object may go, and release the blocks,
// while the process ends.
ScratchCache& KeptScratch() {
  static ScratchCache* const cache = new ScratchCache;
  return *cache;
}

// Scratch handed back to the cache with the call; zero-filled where
// a turn may leave bytes unwritten.
class Scratch {
 public:
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { KeptScratch().Give(std::move(bytes_), size_); }
  bool Allocate(size_t n, bool zero = false) {
    if (n == 0) n = 1;
    KeptScratch().Give(std::move(bytes_), size_);
    size_ = 0;
    bytes_ = KeptScratch().Take(n);
    if (!bytes_) bytes_.reset(new (std::nothrow) uint8_t[n]);
    size_ = bytes_ ? n : 0;
    if (bytes_ && zero) std::memset(bytes_.get(), 0, n);
    return bytes_ != nullptr;
  }
  uint8_t* Data() const { return bytes_.get(); }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
};

// Linear resize of a region into the destination's top-left corner.
void Resize(Pixel pixel, const Plane& src, ImageRect region, uint8_t* dst, ptrdiff_t dstStep, int32_t dstWidth,
            int32_t dstHeight, double xFactor, double yFactor) {
  const ImageSize size{src.width, src.height};
  const ImageSize to{dstWidth, dstHeight};
  const int32_t srcStep = static_cast<int32_t>(src.step), step = static_cast<int32_t>(dstStep);
  switch (pixel) {
    case Pixel::U8x1:
      ResizeByFactor8(src.data, size, srcStep, region, dst, step, to, xFactor, yFactor, InterpolationLinear);
      break;
    case Pixel::U8x3:
      ResizeByFactor24(src.data, size, srcStep, region, dst, step, to, xFactor, yFactor, InterpolationLinear);
      break;
    case Pixel::U8x4:
      ResizeByFactor32(src.data, size, srcStep, region, dst, step, to, xFactor, yFactor, InterpolationLinear);
      break;
    case Pixel::U16x1:
      RunResizeByFactor(src.data, src.width, src.height, srcStep, region.x, region.y, region.width, region.height, dst,
                        step, dstWidth, dstHeight, xFactor, yFactor, 0.0, 0.0, 1, 1, SampleTypeU16, 0,
                        InterpolationLinear);
      break;
  }
}

// The exact quarter turn of the whole source into a result of outWidth x
// outHeight (source height x source width), moved xOffset pixels to the
// right; nothing outside the result is written. Left turns a top-down
// picture counter-clockwise: the source's top row becomes the left column,
// read upwards. The shift is one less than the result's size: the source's
// first column lands on the last row (left), its first row on the last
// column (right).
void Turn(Pixel pixel, const Plane& src, uint8_t* dst, ptrdiff_t dstStep, int32_t outWidth, int32_t outHeight,
          bool left, int32_t xOffset) {
  const ImageSize size{src.width, src.height};
  const ImageRect region{0, 0, src.width, src.height};
  const ImageRect target{0, 0, outWidth, outHeight};
  const double angle = left ? 90.0 : -90.0;
  const double xShift = left ? xOffset : outWidth - 1 + xOffset;
  const double yShift = left ? outHeight - 1 : 0;
  const int32_t srcStep = static_cast<int32_t>(src.step), step = static_cast<int32_t>(dstStep);
  switch (pixel) {
    case Pixel::U8x1:
      RotateImage8(src.data, size, srcStep, region, dst, step, target, angle, xShift, yShift, InterpolationNearest);
      break;
    case Pixel::U8x3:
      RotateImage24(src.data, size, srcStep, region, dst, step, target, angle, xShift, yShift, InterpolationNearest);
      break;
    case Pixel::U8x4:
      RotateImage32(src.data, size, srcStep, region, dst, step, target, angle, xShift, yShift, InterpolationNearest);
      break;
    case Pixel::U16x1:
      RunRotateImage(src.data, size, srcStep, region, dst, step, target,
                     MakeRotateLayoutCode(RotateLayoutC1, RotateSampleU16), angle, xShift, yShift,
                     InterpolationNearest);
      break;
  }
}

// A whole plane: resized to the pre-rotation shape (dst height x dst width)
// when its own differs, then turned into dst.
bool TurnPlane(Pixel pixel, const Plane& src, const Plane& dst, bool left) {
  const int32_t bytes = BytesOf(pixel);
  if (src.width == dst.height && src.height == dst.width) {
    Turn(pixel, src, dst.data, dst.step, dst.width, dst.height, left, 0);
    return true;
  }
  Scratch pre;
  const ptrdiff_t preStep = static_cast<ptrdiff_t>(dst.height) * bytes;
  if (!pre.Allocate(static_cast<size_t>(preStep) * dst.width)) return false;
  Resize(pixel, src, {0, 0, src.width, src.height}, pre.Data(), preStep, dst.height, dst.width,
         static_cast<double>(dst.height) / src.width, static_cast<double>(dst.width) / src.height);
  Turn(pixel, {pre.Data(), preStep, dst.height, dst.width}, dst.data, dst.step, dst.width, dst.height, left, 0);
  return true;
}

// Field by field: source field f (rows of parity f, half the height) becomes
// the result rows of parity f. Its pre-rotation picture is dst.height / 2
// wide and dst.width high; the two field pictures lie interleaved row by row
// in one block. With offsets (luma, RGB, 4:2:0 planes) each field is resized
// always, from source columns 0 to W - 2 into the field picture's column 0
// or from columns 1 to W - 1 into its column 1 (field 0 the first in a left
// turn, the second in a right turn); the turned field from column 1 lands
// one pixel to the right, so that both fields sample the source alike.
// Without offsets (4:2:2 chroma) a field of the pre-rotation size is turned
// directly.
bool TurnPlaneFields(Pixel pixel, const Plane& src, const Plane& dst, bool left, bool offsets) {
  const int32_t bytes = BytesOf(pixel);
  const int32_t fieldRows = src.height / 2, fieldWidth = dst.height / 2, fieldHeight = dst.width;
  if (fieldRows < 1 || fieldWidth < 1 || (offsets && src.width < 2)) return TurnPlane(pixel, src, dst, left);
  const ptrdiff_t preStep = static_cast<ptrdiff_t>(fieldWidth) * bytes;
  const double xFactor = static_cast<double>(fieldWidth) / src.width;
  const double yFactor = static_cast<double>(fieldHeight) / fieldRows;
  const bool resize = offsets || src.width != fieldWidth || fieldRows != fieldHeight;
  Scratch pre;
  // Zero-filled: the column that no resize writes feeds the result's first
  // and last rows.
  if (resize && !pre.Allocate(static_cast<size_t>(preStep) * 2 * fieldHeight, true)) return false;
  for (int32_t f = 0; f < 2; ++f) {
    const Plane field{src.data + src.step * f, src.step * 2, src.width, fieldRows};
    const int32_t shifted = offsets ? (left ? f : 1 - f) : 0;
    uint8_t* const target = dst.data + dst.step * f;
    if (!resize) {
      Turn(pixel, field, target, dst.step * 2, dst.width, fieldWidth, left, 0);
      continue;
    }
    const Plane fieldPicture{pre.Data() + preStep * f, preStep * 2, fieldWidth, fieldHeight};
    const ImageRect region = !offsets  ? ImageRect{0, 0, src.width, fieldRows}
                             : shifted ? ImageRect{1, 0, src.width - 1, fieldRows}
                                       : ImageRect{0, 0, src.width - 1, fieldRows};
    Resize(pixel, field, region, fieldPicture.data + static_cast<ptrdiff_t>(shifted) * bytes, fieldPicture.step,
           fieldWidth - shifted, fieldHeight, xFactor, yFactor);
    Turn(pixel, fieldPicture, target, dst.step * 2, dst.width, fieldWidth, left, shifted);
  }
  return true;
}

void FillSamples(Pixel pixel, uint8_t* at, int32_t count, int32_t value) {
  if (pixel == Pixel::U16x1) {
    const uint16_t v = static_cast<uint16_t>(value);
    for (int32_t i = 0; i < count; ++i) std::memcpy(at + 2 * i, &v, 2);
  } else {
    std::memset(at, value, static_cast<size_t>(count));
  }
}

// After an interlaced turn: the first `columns` samples of every row the
// fields wrote, and after a left turn the first two rows, take `value`.
void CleanFieldEdges(Pixel pixel, const Plane& p, bool left, int32_t columns, int32_t value) {
  if (left)
    for (int32_t r = 0; r < 2 && r < p.height; ++r) FillSamples(pixel, p.data + p.step * r, p.width, value);
  const int32_t rows = 2 * (p.height / 2);
  for (int32_t r = 0; r < rows; ++r)
    FillSamples(pixel, p.data + p.step * r, columns < p.width ? columns : p.width, value);
}

// The three planes of a packed 4:2:2 picture: luma and two half-width
// chroma planes, rows rounded up to whole pairs.
struct YuvPlanes {
  Plane y, u, v;
};

// Holds three planes of width x height (chroma half as wide) in one block.
bool AllocatePlanes(Scratch* block, Pixel pixel, int32_t width, int32_t height, bool zero, YuvPlanes* out) {
  const int32_t bytes = BytesOf(pixel);
  const int32_t pairs = (width + 1) / 2;
  const ptrdiff_t luma = static_cast<ptrdiff_t>(2 * pairs) * bytes, chroma = static_cast<ptrdiff_t>(pairs) * bytes;
  if (!block->Allocate(static_cast<size_t>(luma + 2 * chroma) * height, zero)) return false;
  uint8_t* at = block->Data();
  out->y = {at, luma, 2 * pairs, height};
  out->u = {at + luma * height, chroma, pairs, height};
  out->v = {at + (luma + chroma) * height, chroma, pairs, height};
  return true;
}

// Steps 2 to 4 of the packed path on unpacked planes: src of a W x H
// picture, dst of the W' x H' result (W' = H, H' = W). A result of odd width
// ends in half a pair: its luma repeats the last turned column and its
// chroma comes from a resize to the rounded-up chroma width.
bool TurnYuvPlanes(Pixel pixel, const YuvPlanes& src, int32_t W, const YuvPlanes& dst, int32_t turnedWidth, bool left,
                   bool interlaced, int32_t neutral) {
  const Plane fromY{src.y.data, src.y.step, W, src.y.height};
  const Plane toY{dst.y.data, dst.y.step, turnedWidth, dst.y.height};
  const bool ok = interlaced ? TurnPlaneFields(pixel, fromY, toY, left, true) &&
                                   TurnPlaneFields(pixel, src.u, dst.u, left, false) &&
                                   TurnPlaneFields(pixel, src.v, dst.v, left, false)
                             : TurnPlane(pixel, fromY, toY, left) && TurnPlane(pixel, src.u, dst.u, left) &&
                                   TurnPlane(pixel, src.v, dst.v, left);
  if (!ok) return false;
  const int32_t bytes = BytesOf(pixel);
  if (turnedWidth < dst.y.width)
    for (int32_t r = 0; r < dst.y.height; ++r) {
      uint8_t* row = dst.y.data + dst.y.step * r;
      std::memcpy(row + static_cast<ptrdiff_t>(turnedWidth) * bytes,
                  row + static_cast<ptrdiff_t>(turnedWidth - 1) * bytes, static_cast<size_t>(bytes));
    }
  if (interlaced) {
    CleanFieldEdges(pixel, dst.y, left, 2, 0);
    CleanFieldEdges(pixel, dst.u, left, 1, neutral);
    CleanFieldEdges(pixel, dst.v, left, 1, neutral);
  }
  return true;
}

HRESULT TurnPacked422(const uint8_t* srcVideo, uint8_t* dstVideo, eZTCC fcc, int32_t W, int32_t H, ptrdiff_t Rs,
                      int32_t Wd, int32_t Hd, ptrdiff_t Rt, bool left, bool interlaced) {
  Scratch from, to, packed;
  YuvPlanes s{}, d{};
  if (!AllocatePlanes(&from, Pixel::U8x1, W, H, false, &s) || !AllocatePlanes(&to, Pixel::U8x1, Wd, Hd, interlaced, &d))
    return E_OUTOFMEMORY;
  const bool yuy2 = fcc == eZTCC_YUY2 || fcc == eZTCC_YVYU;
  uint8_t* const srcPlanes[3] = {s.y.data, s.u.data, s.v.data};
  const int32_t srcSteps[3] = {static_cast<int32_t>(s.y.step), static_cast<int32_t>(s.u.step),
                               static_cast<int32_t>(s.v.step)};
  const int32_t Rs32 = static_cast<int32_t>(Rs);
  if (yuy2)
    ConvertYuy2ToPlanar422(srcVideo, Rs32, srcPlanes, srcSteps, s.y.width, H);
  else
    ConvertUyvyToPlanar422(srcVideo, Rs32, srcPlanes, srcSteps, s.y.width, H);
  if (!TurnYuvPlanes(Pixel::U8x1, s, W, d, Wd, left, interlaced, 128)) return E_OUTOFMEMORY;
  const uint8_t* const dstPlanes[3] = {d.y.data, d.u.data, d.v.data};
  const int32_t dstSteps[3] = {static_cast<int32_t>(d.y.step), static_cast<int32_t>(d.u.step),
                               static_cast<int32_t>(d.v.step)};
  const int32_t pairWidth = d.y.width;
  if (yuy2) {
    ConvertPlanar422ToYuy2(dstPlanes, dstSteps, dstVideo, static_cast<int32_t>(Rt), pairWidth, Hd);
    return S_OK;
  }
  const int32_t packedStep = 2 * pairWidth;
  if (!packed.Allocate(static_cast<size_t>(packedStep) * Hd)) return E_OUTOFMEMORY;
  ConvertPlanar422ToYuy2(dstPlanes, dstSteps, packed.Data(), packedStep, pairWidth, Hd);
  SwapUyvyToYuy2(packed.Data(), packedStep, dstVideo, static_cast<int32_t>(Rt), pairWidth, Hd);
  return S_OK;
}

// v210 through the same steps on planes of its 10-bit samples.
HRESULT TurnV210(const uint8_t* srcVideo, uint8_t* dstVideo, int32_t W, int32_t H, ptrdiff_t Rs, int32_t Wd, int32_t Hd,
                 ptrdiff_t Rt, bool left, bool interlaced) {
  if (Rs < V210RowBytes(W) || Rt < V210RowBytes(Wd)) return E_INVALIDARG;
  Scratch from, to, row;
  YuvPlanes s{}, d{};
  if (!AllocatePlanes(&from, Pixel::U16x1, W, H, false, &s) ||
      !AllocatePlanes(&to, Pixel::U16x1, Wd, Hd, interlaced, &d) ||
      !row.Allocate(sizeof(uint16_t) * 2 * static_cast<size_t>(s.y.width > d.y.width ? s.y.width : d.y.width)))
    return E_OUTOFMEMORY;
  auto* samples = reinterpret_cast<uint16_t*>(row.Data());
  auto sample = [](const Plane& p, int32_t r, int32_t x) {
    return reinterpret_cast<uint16_t*>(p.data + p.step * r) + x;
  };
  for (int32_t r = 0; r < H; ++r) {
    UnpackV210Samples(srcVideo + Rs * r, samples, W);
    for (int32_t i = 0; i < s.u.width; ++i) {
      *sample(s.u, r, i) = samples[4 * i];
      *sample(s.y, r, 2 * i) = samples[4 * i + 1];
      *sample(s.v, r, i) = samples[4 * i + 2];
      *sample(s.y, r, 2 * i + 1) = samples[4 * i + 3];
    }
  }
  if (!TurnYuvPlanes(Pixel::U16x1, s, W, d, Wd, left, interlaced, 512)) return E_OUTOFMEMORY;
  for (int32_t r = 0; r < Hd; ++r) {
    for (int32_t i = 0; i < d.u.width; ++i) {
      samples[4 * i] = *sample(d.u, r, i);
      samples[4 * i + 1] = *sample(d.y, r, 2 * i);
      samples[4 * i + 2] = *sample(d.v, r, i);
      samples[4 * i + 3] = *sample(d.y, r, 2 * i + 1);
    }
    PackV210Samples(samples, dstVideo + Rt * r, Wd);
  }
  return S_OK;
}

// One chroma plane of NV12, Cb and Cr apart, and back.
void SplitPairs(const Plane& pairs, const Plane& cb, const Plane& cr) {
  for (int32_t r = 0; r < pairs.height; ++r)
    for (int32_t x = 0; x < pairs.width; ++x) {
      cb.data[cb.step * r + x] = pairs.data[pairs.step * r + 2 * x];
      cr.data[cr.step * r + x] = pairs.data[pairs.step * r + 2 * x + 1];
    }
}

void JoinPairs(const Plane& cb, const Plane& cr, const Plane& pairs) {
  for (int32_t r = 0; r < pairs.height; ++r)
    for (int32_t x = 0; x < pairs.width; ++x) {
      pairs.data[pairs.step * r + 2 * x] = cb.data[cb.step * r + x];
      pairs.data[pairs.step * r + 2 * x + 1] = cr.data[cr.step * r + x];
    }
}

// Planar 4:2:0 plane by plane: planes of swapped sizes need no resize. An
// interlaced picture turns each plane field by field with the luma's
// offsets (a 4:2:0 chroma plane has fields of the luma's shape) and its
// clean-up; NV12's chroma pairs turn as whole pixels, or split for the
// fields' resize.
HRESULT TurnPlanar420(const PicturePlanes& from, const PicturePlanes& to, bool left, bool interlaced) {
  for (int32_t i = 0; i < from.count; ++i) {
    const PicturePlane& a = from.planes[i];
    const PicturePlane& b = to.planes[i];
    const Plane src{a.data, a.step, a.width, a.height}, dst{b.data, b.step, b.width, b.height};
    const int32_t columns = i == 0 ? 2 : 1, value = i == 0 ? 0 : 128;
    if (a.elementBytes == 1) {
      if (!(interlaced ? TurnPlaneFields(Pixel::U8x1, src, dst, left, true) : TurnPlane(Pixel::U8x1, src, dst, left)))
        return E_OUTOFMEMORY;
      if (interlaced) CleanFieldEdges(Pixel::U8x1, dst, left, columns, value);
      continue;
    }
    if (!interlaced) {
      if (!TurnPlane(Pixel::U16x1, src, dst, left)) return E_OUTOFMEMORY;
      continue;
    }
    Scratch block;
    const size_t srcBytes = static_cast<size_t>(a.width) * a.height, dstBytes = static_cast<size_t>(b.width) * b.height;
    if (!block.Allocate(2 * (srcBytes + dstBytes), true)) return E_OUTOFMEMORY;
    uint8_t* at = block.Data();
    const Plane cb{at, a.width, a.width, a.height}, cr{at + srcBytes, a.width, a.width, a.height};
    const Plane tb{at + 2 * srcBytes, b.width, b.width, b.height};
    const Plane tr{at + 2 * srcBytes + dstBytes, b.width, b.width, b.height};
    SplitPairs(src, cb, cr);
    if (!TurnPlaneFields(Pixel::U8x1, cb, tb, left, true) || !TurnPlaneFields(Pixel::U8x1, cr, tr, left, true))
      return E_OUTOFMEMORY;
    CleanFieldEdges(Pixel::U8x1, tb, left, columns, value);
    CleanFieldEdges(Pixel::U8x1, tr, left, columns, value);
    JoinPairs(tb, tr, dst);
  }
  return S_OK;
}

// RGB turns the shown picture: both pictures are read in bottom-up order
// (the result is stored bottom-up), where the shown turn to one side is the
// stored turn to the other.
HRESULT TurnRgb(const uint8_t* srcVideo, uint8_t* dstVideo, const K_VID_PROPS& s, const K_VID_PROPS& d, bool left,
                bool interlaced) {
  const Pixel pixel = s.fccType == eZTCC_RGB24 ? Pixel::U8x3 : Pixel::U8x4;
  const int32_t W = s.nWidth, H = Abs(s.nHeight), Wd = d.nWidth, Hd = Abs(d.nHeight);
  const ptrdiff_t Rs = Abs(s.nRowBytes), Rt = Abs(d.nRowBytes);
  const int32_t bytes = BytesOf(pixel);
  if (Rs < static_cast<ptrdiff_t>(W) * bytes || Rt < static_cast<ptrdiff_t>(Wd) * bytes) return E_INVALIDARG;
  auto* from = const_cast<uint8_t*>(srcVideo);
  const Plane src = s.nHeight > 0 ? Plane{from, Rs, W, H} : Plane{from + Rs * (H - 1), -Rs, W, H};
  const Plane dst = d.nHeight > 0 ? Plane{dstVideo, Rt, Wd, Hd} : Plane{dstVideo + Rt * (Hd - 1), -Rt, Wd, Hd};
  const bool ok = interlaced ? TurnPlaneFields(pixel, src, dst, !left, true) : TurnPlane(pixel, src, dst, !left);
  return ok ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT RotateFramePixels(const uint8_t* srcVideo, uint8_t* dstVideo, const K_VID_PROPS* srcProps,
                          const K_VID_PROPS* dstProps, bool left, bool interlaced) {
  if (!srcVideo || !dstVideo || !srcProps || !dstProps) return E_INVALIDARG;
  K_VID_PROPS s = *srcProps, d = *dstProps;
  CompleteVideoProps(&s, false);
  CompleteVideoProps(&d, false);
  if (srcProps->nRowBytes) s.nRowBytes = srcProps->nRowBytes;
  if (dstProps->nRowBytes) d.nRowBytes = dstProps->nRowBytes;
  // A 4:2:x source of odd height turns into an odd width, which completion
  // would round down: the result's last column is written all the same.
  d.nWidth = dstProps->nWidth;
  const eZTCC fcc = s.fccType;
  if (d.fccType != fcc) return E_INVALIDARG;
  const int32_t W = s.nWidth, H = Abs(s.nHeight), Wd = d.nWidth, Hd = Abs(d.nHeight);
  if (W < 1 || H < 1 || Wd != H || Hd != W) return E_INVALIDARG;

  if (IsTurnedRgb(fcc)) return TurnRgb(srcVideo, dstVideo, s, d, left, interlaced);
  if (IsTurnedPlanar(fcc)) {
    PicturePlanes from{}, to{};
    if (!PlanarPlanesOf(const_cast<uint8_t*>(srcVideo), s, &from) || !PlanarPlanesOf(dstVideo, d, &to) ||
        from.count != to.count)
      return E_INVALIDARG;
    // An odd side has a chroma row of its own but only half a chroma column
    // pair: a chroma row that would become a column past the result's is
    // left out, and a result row no source column gives is the one before.
    PicturePlanes turned = to;
    for (int32_t i = 0; i < from.count; ++i) {
      PicturePlane& a = from.planes[i];
      PicturePlane& b = turned.planes[i];
      if (i > 0) {
        a.height = std::min(a.height, b.width);
        b.height = std::min(b.height, a.width);
      }
      if (b.width != a.height || b.height != a.width || b.elementBytes != a.elementBytes) return E_INVALIDARG;
    }
    const HRESULT hr = TurnPlanar420(from, turned, left, interlaced);
    if (FAILED(hr)) return hr;
    for (int32_t i = 1; i < to.count; ++i) {
      const PicturePlane& b = to.planes[i];
      const size_t bytes = static_cast<size_t>(b.width) * b.elementBytes;
      for (int32_t r = turned.planes[i].height; r < b.height; ++r) {
        if (r > 0)
          std::memcpy(b.data + b.step * r, b.data + b.step * (r - 1), bytes);
        else
          std::memset(b.data, 128, bytes);
      }
    }
    return S_OK;
  }
  const ptrdiff_t Rs = Abs(s.nRowBytes), Rt = Abs(d.nRowBytes);
  if (fcc == eZTCC_v210) return TurnV210(srcVideo, dstVideo, W, H, Rs, Wd, Hd, Rt, left, interlaced);
  if (!IsPacked422(fcc)) return E_NOTIMPL;
  // Whole pairs are read and written: a row of odd width ends in one.
  if (Rs < 4 * ((W + 1) / 2) || Rt < 4 * ((Wd + 1) / 2)) return E_INVALIDARG;
  return TurnPacked422(srcVideo, dstVideo, fcc, W, H, Rs, Wd, Hd, Rt, left, interlaced);
}
HRESULT RotateFrame90(IKFrameService* service, IKFrameInternal* frame, bool left, IKFrameInternal** out) {
  if (!service || !frame || !out) return E_INVALIDARG;
  *out = nullptr;
  return RunGuarded([&]() -> HRESULT {
    K_AV_PROPS props{};
    frame->AVPropsGet(&props);
    if (!IsVideoPropsValid(&props.vidProps)) return MakeHr(0x80040248u);
    int64_t address = 0;
    int32_t bytes = 0;
    frame->VideoGetBytes(&bytes, &address);
    if (!address) return E_UNEXPECTED;
    K_VID_PROPS s = props.vidProps;
    CompleteVideoProps(&s, false);
    if (props.vidProps.nRowBytes) s.nRowBytes = props.vidProps.nRowBytes;
    HRESULT hr = CheckFramePicture(&s, bytes);
    if (FAILED(hr)) return hr;
    const eZTCC fcc = s.fccType;
    if (!IsTurnedRgb(fcc) && !IsPacked422(fcc) && !IsTurnedPlanar(fcc) && fcc != eZTCC_v210) return E_NOTIMPL;

    K_TIME time{};
    frame->TimeGet(&time);
    // From the completed record: a source that leaves its fields, rate and
    // aspect to its standard format keeps them, spelled out, once the format
    // (a custom size now) no longer describes the picture.
    K_VID_PROPS t = s;
    t.nWidth = Abs(s.nHeight);
    t.nHeight = s.nWidth;
    t.nAspectX = s.nAspectY;
    t.nAspectY = s.nAspectX;
    t.nRowBytes = RowBytesOfFourCC(fcc, t.nWidth);
    // Completion gives a standard format its own rate; a rate the source
    // states itself is kept, as it always was. So is the stated 3-D layout:
    // completion would read one into a wide custom size.
    if (props.vidProps.dblRate != 0.0) t.dblRate = props.vidProps.dblRate;
    t.e3DFormat = props.vidProps.e3DFormat;
    t.eVideoFormat = eKVF_Custom;
    const int64_t size = VideoImageBytes(&t);
    if (size < 1 || size > INT32_MAX) return E_INVALIDARG;
    ComPtr<IKFrameInternal> turned;
    // A progressive turn writes every pixel; the fields of an interlaced one
    // may leave border rows.
    const bool progressive = VideoFieldOrder(&s) == 0;
    hr = CreateClearedFrame(service, static_cast<int32_t>(size), progressive ? &t : nullptr, turned.Put());
    if (FAILED(hr)) return hr;
    if (!turned) return E_UNEXPECTED;
    K_AV_PROPS next = props;
    next.vidProps = t;
    // The sound goes over from a copy taken with its record in one step: a
    // host may set or scale the frame's sound meanwhile, freeing its bytes.
    int32_t audioBytes = 0;
    int64_t audio = 0;
    ComPtr<IKFrameInternal> sound;
    if (SUCCEEDED(frame->Clone(eKFC_Audio, static_cast<eZTCC>(0), sound.Put())) && sound) {
      K_AV_PROPS soundProps{};
      if (SUCCEEDED(sound->FrameInfoGet(nullptr, &soundProps, &audioBytes, &audio, nullptr, nullptr)))
        next.audProps = soundProps.audProps;
    }
    turned->AVPropsSet(&next);
    turned->AudioRefSet(audioBytes, audio);
    turned->TimeSet(&time);
    int64_t target = 0;
    turned->VideoGetBytes(nullptr, &target);
    if (!target) return E_UNEXPECTED;
    hr = RotateFramePixels(reinterpret_cast<const uint8_t*>(address), reinterpret_cast<uint8_t*>(target), &s, &t, left,
                           !progressive);
    if (FAILED(hr)) return hr;
    *out = turned.Detach();
    return S_OK;
  });
}

void KeepRotationScratchWhile(bool (*keep)()) { KeptScratch().KeepWhile(keep); }
void ReleaseRotationScratch() { KeptScratch().ReleaseAll(); }
size_t RotationScratchBytesKept() { return KeptScratch().Kept(); }
