#include "live/devices/test_pattern_frame.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "live/held_frame_object.h"

namespace {

// 75% bars in Y, U, V (BT.601 studio range): white, yellow, cyan, green, magenta, red, blue, black.
constexpr BYTE kBars[8][3] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                              {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};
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

// Where this frame's marker starts: 8 pixels a frame, on a pair.
inline int32_t MarkerOf(int32_t width, uint32_t counter) {
  return static_cast<int32_t>((counter * 8u) % static_cast<uint32_t>(width)) & ~1;
}

// What changes from frame to frame, on one row: the block code in the top
// rows, and the marker, 8 pixels wide, on every row but where the code is.
void DrawCounterRow(BYTE* row, int32_t width, int32_t y, uint32_t counter, int32_t marker) {
  if (y < kBlockSize)
    for (int32_t x = 0; x + 1 < width && x < kBlockCodeWidth; x += 2)
      SetLuma(row, x, ((counter >> (x / kBlockSize)) & 1u) ? kWhite : kBlack);
  const int32_t from = y < kBlockSize && marker < kBlockCodeWidth ? kBlockCodeWidth : marker;
  for (int32_t x = from; x < marker + 8 && x + 1 < width; x += 2) SetLuma(row, x, kWhite);
}

void DrawCounter(BYTE* p, int32_t width, int32_t height, int32_t rowBytes, uint32_t counter) {
  const int32_t marker = MarkerOf(width, counter);
  for (int32_t y = 0; y < height; ++y)
    DrawCounterRow(p + static_cast<ptrdiff_t>(y) * rowBytes, width, y, counter, marker);
}

// Bytes from the start of a 64-byte line: a row copy runs at half speed
// or worse on some processors when its source and destination start at
// different offsets in their lines.
template <class T>
struct LineAligned {
  using value_type = T;
  LineAligned() = default;
  template <class U>
  LineAligned(const LineAligned<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{64})); }
  void deallocate(T* p, size_t) { ::operator delete (p, std::align_val_t{64}); }
  bool operator==(const LineAligned&) const { return true; }
};
using LineBytes = std::vector<uint8_t, LineAligned<uint8_t>>;

// The two fixed rows of one geometry (the code rows' and the body's), whole
// rows with what the pattern leaves zero: every row of a frame is a copy of
// one of them, read from a few kilobytes that stay in the cache.
struct RowPair {
  LineBytes top, body;
};
struct FixedRows {
  int32_t width = 0, rowBytes = 0;
  std::shared_ptr<const RowPair> rows;
};

std::shared_ptr<const RowPair> FixedRowsOf(int32_t width, int32_t rowBytes) {
  // A device switches among a few formats; a handful of entries covers them.
  constexpr size_t kKept = 8;
  struct Kept {
    std::mutex lock;
    std::vector<FixedRows> entries;
  };
  // Never destroyed: a reader's thread may still draw while the process ends.
  static Kept* const kept = new Kept;
  std::lock_guard<std::mutex> guard(kept->lock);
  for (const FixedRows& f : kept->entries)
    if (f.width == width && f.rowBytes == rowBytes) return f.rows;
  auto rows = std::make_shared<RowPair>();
  rows->top.resize(static_cast<size_t>(rowBytes));
  rows->body.resize(static_cast<size_t>(rowBytes));
  DrawBarRow(rows->top.data(), width, true);
  DrawBarRow(rows->body.data(), width, false);
  if (kept->entries.size() == kKept) kept->entries.erase(kept->entries.begin());
  kept->entries.push_back({width, rowBytes, rows});
  return rows;
}

// A frame's bytes. The blocks of frames gone are kept for the next frames
// of the same size: their pages stay mapped and mostly in the cache, where
// a new block would cost an allocation and first touches each frame.
struct FrameBlock {
  LineBytes video;
  std::vector<uint8_t> audio;
};

class BlockPool {
 public:
  // A block of videoBytes; its bytes are whatever the last frame left.
  std::unique_ptr<FrameBlock> Take(size_t videoBytes) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      for (auto it = free_.rbegin(); it != free_.rend(); ++it)
        if ((*it)->video.size() == videoBytes) {
          std::unique_ptr<FrameBlock> block = std::move(*it);
          free_.erase(std::next(it).base());
          return block;
        }
    }
    auto block = std::make_unique<FrameBlock>();
    block->video.resize(videoBytes);
    return block;
  }
  // Called when a frame's last reference goes; the oldest kept block makes
  // room for it.
  void GiveBack(FrameBlock* gone) noexcept {
    std::unique_ptr<FrameBlock> block(gone), dropped;
    block->audio.clear();
    std::lock_guard<std::mutex> guard(lock_);
    if (free_.size() == kKept) {
      dropped = std::move(free_.front());
      free_.erase(free_.begin());
    }
    free_.push_back(std::move(block));  // room was reserved: no allocation here
  }

 private:
  // A reader holds a frame or two while the next is made; a few blocks of
  // each size in use cover that.
  static constexpr size_t kKept = 4;
  std::mutex lock_;
  std::vector<std::unique_ptr<FrameBlock>> free_ = [] {
    std::vector<std::unique_ptr<FrameBlock>> v;
    v.reserve(kKept);
    return v;
  }();
};

// Never destroyed: frames may be let go while the process ends.
BlockPool& Blocks() {
  static BlockPool* const pool = new BlockPool;
  return *pool;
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
    const int32_t height = format.nHeight < 0 ? -format.nHeight : format.nHeight;
    if (!Drawable(format.nWidth, height, format.nRowBytes)) {
      HeldFrameData data;
      data.props.vidProps = format;
      if (!audio.empty()) data.props.audProps = audioFormat;
      data.time = time;
      data.audio.resize(audio.size() * sizeof(int16_t));
      if (!audio.empty()) std::memcpy(data.audio.data(), audio.data(), data.audio.size());
      if (format.nRowBytes > 0 && height > 0)
        data.video.resize(static_cast<size_t>(format.nRowBytes) * static_cast<size_t>(height));
      return HeldFrameObject::Create(std::move(data));
    }
    const auto fixed = FixedRowsOf(format.nWidth, format.nRowBytes);
    const size_t rowBytes = static_cast<size_t>(format.nRowBytes);
    std::unique_ptr<FrameBlock> block = Blocks().Take(rowBytes * static_cast<size_t>(height));
    block->audio.resize(audio.size() * sizeof(int16_t));
    if (!audio.empty()) std::memcpy(block->audio.data(), audio.data(), block->audio.size());
    // Every byte of the block is written, so what its last frame (or anyone
    // who wrote into that frame) left does not show.
    const int32_t marker = MarkerOf(format.nWidth, counter);
    for (int32_t y = 0; y < height; ++y) {
      BYTE* row = block->video.data() + static_cast<size_t>(y) * rowBytes;
      std::memcpy(row, (y < kBlockSize ? fixed->top : fixed->body).data(), rowBytes);
      DrawCounterRow(row, format.nWidth, y, counter, marker);
    }
    HeldFrameView view;
    view.props.vidProps = format;
    if (!audio.empty()) view.props.audProps = audioFormat;
    view.time = time;
    view.audio = block->audio.data();
    view.audioBytes = block->audio.size();
    view.video = block->video.data();
    view.videoBytes = block->video.size();
    // The block goes back to the pool with the frame's last reference (or
    // at once, should the keeper itself not be made).
    view.keeper = std::shared_ptr<FrameBlock>(block.release(), [](FrameBlock* b) { Blocks().GiveBack(b); });
    return HeldFrameObject::CreateOver(std::move(view));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
