#include "live/devices/test_pattern_frame.h"

#include <cstring>
#include <utility>

#include "live/held_frame_object.h"

namespace {

// 75% bars in Y, U, V (BT.601 studio range): white, yellow, cyan, green, magenta, red, blue, black.
constexpr BYTE kBars[8][3] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44},  {112, 72, 58},
                              {84, 184, 198},  {65, 100, 212}, {35, 212, 114},  {16, 128, 128}};

}  // namespace

void DrawTestPattern(BYTE* p, int32_t width, int32_t height, int32_t rowBytes, uint32_t counter) {
  if (!p || width < 2 || height < 1) return;
  const int32_t marker = static_cast<int32_t>((counter * 8u) % static_cast<uint32_t>(width)) & ~1;
  for (int32_t y = 0; y < height; ++y) {
    BYTE* row = p + static_cast<ptrdiff_t>(y) * rowBytes;
    for (int32_t x = 0; x + 1 < width; x += 2) {
      const BYTE* bar = kBars[(static_cast<int64_t>(x) * 8) / width];
      BYTE luma = bar[0];
      if (y < kBlockSize && x / kBlockSize < kBlockCodeBits) {
        luma = ((counter >> (x / kBlockSize)) & 1u) ? 235 : 16;
      } else if (x >= marker && x < marker + 8) {
        luma = 235;
      }
      BYTE* px = row + static_cast<ptrdiff_t>(x) * 2;
      px[0] = y < kBlockSize ? 128 : bar[1];
      px[1] = luma;
      px[2] = y < kBlockSize ? 128 : bar[2];
      px[3] = luma;
    }
  }
}

IKFrameObject* CreateTestPatternFrame(const K_VID_PROPS& format, const K_TIME& time, uint32_t counter,
                                      const K_AUD_PROPS& audioFormat, std::vector<int16_t> audio) {
  HeldFrameData data;
  data.props.vidProps = format;
  if (!audio.empty()) data.props.audProps = audioFormat;
  data.time = time;
  data.audio.resize(audio.size() * sizeof(int16_t));
  if (!audio.empty()) std::memcpy(data.audio.data(), audio.data(), data.audio.size());
  data.video.resize(static_cast<size_t>(format.nRowBytes) * static_cast<size_t>(format.nHeight));
  DrawTestPattern(data.video.data(), format.nWidth, format.nHeight, format.nRowBytes, counter);
  return HeldFrameObject::Create(std::move(data));
}
