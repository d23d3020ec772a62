#pragma once
// Frames of the linked core module for the frame-geometry tests: made from
// a record, filled by a callback, read back by display row.
#include <functional>

#include "convert/frame_processor.h"
#include "picture_support.h"
#include "support/core_module_fixture.h"
#include "support/props_test_nodes.h"

namespace convert_test {

inline uint8_t* FramePicture(IKFrameInternal* frame, int32_t* bytes = nullptr) {
  int64_t address = 0;
  int32_t size = 0;
  frame->VideoGetBytes(&size, &address);
  if (bytes) *bytes = size;
  return reinterpret_cast<uint8_t*>(address);
}

inline K_VID_PROPS FrameProps(IKFrameInternal* frame) {
  K_AV_PROPS p{};
  frame->AVPropsGet(&p);
  return p.vidProps;
}

// A frame of the record; fill(picture) writes its bytes.
inline ComPtr<IKFrameInternal> MakeFrame(IKFrameService* service, const K_VID_PROPS& props,
                                         const std::function<void(uint8_t*)>& fill) {
  ComPtr<IKFrameInternal> frame;
  const int64_t bytes = std::max<int64_t>(VideoImageBytes(&props), PictureBytes(props));
  EXPECT_EQ(service->FrameCreate(static_cast<int32_t>(bytes), 0, 0, frame.Put()), S_OK);
  K_AV_PROPS av{};
  av.vidProps = props;
  frame->AVPropsSet(&av);
  if (fill) fill(FramePicture(frame.Get()));
  return frame;
}

// Every pixel of a packed 4:2:2 or RGB picture from f(x, display row) = {r, g, b}.
inline void PaintRgb(const K_VID_PROPS& p, uint8_t* picture, const std::function<std::array<int, 3>(int, int)>& f) {
  const int32_t h = std::abs(p.nHeight);
  for (int32_t r = 0; r < h; ++r) {
    uint8_t* row = picture + DisplayRowOffset(p, r);
    for (int32_t x = 0; x < p.nWidth; ++x) {
      const std::array<int, 3> c = f(x, r);
      if (IsRgbPacked(p.fccType)) {
        uint8_t* px = row + x * RgbBytes(p.fccType);
        px[0] = static_cast<uint8_t>(c[2]);
        px[1] = static_cast<uint8_t>(c[1]);
        px[2] = static_cast<uint8_t>(c[0]);
        if (RgbBytes(p.fccType) == 4) px[3] = 255;
      } else {
        const std::array<double, 3> yuv =
            p.fccType == eZTCC_HDYC ? Bt709Yuv(c[0], c[1], c[2]) : Bt601Yuv(c[0], c[1], c[2]);
        SetYuvAt(p.fccType, row, x, static_cast<int>(std::lround(yuv[0])), static_cast<int>(std::lround(yuv[1])),
                 static_cast<int>(std::lround(yuv[2])));
      }
    }
  }
}

// Luma (or a field code) per display row: Y = f(row), chroma 128.
inline void PaintRows(const K_VID_PROPS& p, uint8_t* picture, const std::function<int(int)>& f) {
  for (int32_t r = 0; r < std::abs(p.nHeight); ++r)
    for (int32_t x = 0; x < p.nWidth; ++x) SetYuvAt(p.fccType, picture + DisplayRowOffset(p, r), x, f(r), 128, 128);
}

// 100% colour bars, eight of them across.
inline std::array<int, 3> BarColour(int bar) {
  static const int bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                 {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  return {bars[bar][0], bars[bar][1], bars[bar][2]};
}

}  // namespace convert_test
