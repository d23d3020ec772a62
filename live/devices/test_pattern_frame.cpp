#include "live/devices/test_pattern_frame.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "live/held_frame_object.h"

namespace {

// 75% bars in Y, U, V (BT.601 studio range): white, yellow, cyan, green, magenta, red, blue, black.
constexpr BYTE kBars[8][3] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44},  {112, 72, 58},
                              {84, 184, 198},  {65, 100, 212}, {35, 212, 114},  {16, 128, 128}};
constexpr BYTE kWhite = 235, kBlack = 16;
// The block code covers pixels 0 to 255 of the top rows.
constexpr int32_t kBlockCodeWidth = kBlockSize * kBlockCodeBits;

// Bytes of a row that the pattern writes: whole UYVY pairs only (an odd
// last pixel is left as it was).
inline ptrdiff_t DrawnRowBytes(int32_t width) { return static_cast<ptrdiff_t>(width / 2) * 4; }

bool Drawable(int32_t width, int32_t height, int32_t rowBytes) {
  return width >= 2 && height >= 1 && rowBytes >= DrawnRowBytes(width);
}

// One row of bars; the top rows carry no chroma under the block code's luma.
void DrawBarRow(BYTE* row, int32_t width, bool top) {
  for (int32_t x = 0; x + 1 < width; x += 2) {
    const BYTE* bar = kBars[(static_cast<int64_t>(x) * 8) / width];
    BYTE* px = row + static_cast<ptrdiff_t>(x) * 2;
    px[0] = top ? 128 : bar[1];
    px[1] = bar[0];
    px[2] = top ? 128 : bar[2];
    px[3] = bar[0];
  }
}

// Every row is one of two fixed rows: drawn once each, copied to the rest.
void DrawFixedRows(BYTE* p, int32_t width, int32_t height, int32_t rowBytes) {
  const ptrdiff_t drawn = DrawnRowBytes(width);
  const int32_t topRows = height < kBlockSize ? height : kBlockSize;
  DrawBarRow(p, width, true);
  for (int32_t y = 1; y < topRows; ++y) std::memcpy(p + static_cast<ptrdiff_t>(y) * rowBytes, p, drawn);
  if (height <= kBlockSize) return;
  BYTE* body = p + static_cast<ptrdiff_t>(kBlockSize) * rowBytes;
  DrawBarRow(body, width, false);
  for (int32_t y = kBlockSize + 1; y < height; ++y) std::memcpy(p + static_cast<ptrdiff_t>(y) * rowBytes, body, drawn);
}

inline void SetLuma(BYTE* row, int32_t x, BYTE luma) {
  BYTE* px = row + static_cast<ptrdiff_t>(x) * 2;
  px[1] = luma;
  px[3] = luma;
}

// What changes from frame to frame: the block code and the marker, 8 pixels
// wide and moving 8 pixels a frame, on every row but where the code is.
void DrawCounter(BYTE* p, int32_t width, int32_t height, int32_t rowBytes, uint32_t counter) {
  const int32_t topRows = height < kBlockSize ? height : kBlockSize;
  for (int32_t y = 0; y < topRows; ++y) {
    BYTE* row = p + static_cast<ptrdiff_t>(y) * rowBytes;
    for (int32_t x = 0; x + 1 < width && x < kBlockCodeWidth; x += 2)
      SetLuma(row, x, ((counter >> (x / kBlockSize)) & 1u) ? kWhite : kBlack);
  }
  const int32_t marker = static_cast<int32_t>((counter * 8u) % static_cast<uint32_t>(width)) & ~1;
  for (int32_t y = 0; y < height; ++y) {
    BYTE* row = p + static_cast<ptrdiff_t>(y) * rowBytes;
    const int32_t from = y < kBlockSize && marker < kBlockCodeWidth ? kBlockCodeWidth : marker;
    for (int32_t x = from; x < marker + 8 && x + 1 < width; x += 2) SetLuma(row, x, kWhite);
  }
}

// The fixed rows of one geometry, kept for the frames that follow in it.
struct FixedPicture {
  int32_t width = 0, height = 0, rowBytes = 0;
  std::shared_ptr<const std::vector<uint8_t>> bytes;
};

std::shared_ptr<const std::vector<uint8_t>> FixedRowsOf(int32_t width, int32_t height, int32_t rowBytes) {
  // A device switches among a few formats; a handful of entries covers them.
  constexpr size_t kKept = 8;
  struct Kept {
    std::mutex lock;
    std::vector<FixedPicture> pictures;
  };
  // Never destroyed: a reader's thread may still draw while the process ends.
  static Kept* const kept = new Kept;
  std::lock_guard<std::mutex> guard(kept->lock);
  for (const FixedPicture& f : kept->pictures)
    if (f.width == width && f.height == height && f.rowBytes == rowBytes) return f.bytes;
  auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(rowBytes) * static_cast<size_t>(height));
  DrawFixedRows(bytes->data(), width, height, rowBytes);
  if (kept->pictures.size() == kKept) kept->pictures.erase(kept->pictures.begin());
  kept->pictures.push_back({width, height, rowBytes, bytes});
  return bytes;
}

}  // namespace

void DrawTestPattern(BYTE* p, int32_t width, int32_t height, int32_t rowBytes, uint32_t counter) {
  if (!p || !Drawable(width, height, rowBytes)) return;
  DrawFixedRows(p, width, height, rowBytes);
  DrawCounter(p, width, height, rowBytes, counter);
}

IKFrameObject* CreateTestPatternFrame(const K_VID_PROPS& format, const K_TIME& time, uint32_t counter,
                                      const K_AUD_PROPS& audioFormat, std::vector<int16_t> audio) {
  try {
    HeldFrameData data;
    data.props.vidProps = format;
    if (!audio.empty()) data.props.audProps = audioFormat;
    data.time = time;
    data.audio.resize(audio.size() * sizeof(int16_t));
    if (!audio.empty()) std::memcpy(data.audio.data(), audio.data(), data.audio.size());
    const int32_t height = format.nHeight < 0 ? -format.nHeight : format.nHeight;
    if (Drawable(format.nWidth, height, format.nRowBytes)) {
      // One copy of the fixed rows, then the few bytes that change.
      const auto fixed = FixedRowsOf(format.nWidth, height, format.nRowBytes);
      data.video.assign(fixed->begin(), fixed->end());
      DrawCounter(data.video.data(), format.nWidth, height, format.nRowBytes, counter);
    } else if (format.nRowBytes > 0 && height > 0) {
      data.video.resize(static_cast<size_t>(format.nRowBytes) * static_cast<size_t>(height));
    }
    return HeldFrameObject::Create(std::move(data));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
