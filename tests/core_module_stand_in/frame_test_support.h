/*
 * Builds frames through the factory of the linked-in module copy and reads them back through the
 * interfaces the tests exercise. The fixture takes the service first and queries the factory from
 * it, so the order of its members matters. Property records start zeroed and get just the fields a
 * test needs. Pictures come back as raw addresses that hold no reference to their frame, so the
 * caller keeps the frame alive while it uses them.
 */
#pragma once
// Helpers of the frame tests: frames of a format from the linked-in module
// copy, picture rows, and the address arithmetic of views.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/media/video_format.h"
#include "platform/com/bstr.h"
#include "support/core_module_fixture.h"

inline K_VID_PROPS VideoOf(eZTCC fcc, int32_t width, int32_t height, int32_t rowBytes = 0,
                           eKInterlace interlace = eKI_Progressive) {
  K_VID_PROPS v{};
  v.eVideoFormat = eKVF_Custom;
  v.fccType = fcc;
  v.nWidth = width;
  v.nHeight = height;
  // Row bytes 0 asks for the format's own step. A test passes a larger one to leave padding, such
  // as 192 for 64 UYVY pixels of 2 bytes (128).
  v.nRowBytes = rowBytes ? rowBytes : RowBytesOfFourCC(fcc, width);
  v.eInterlace = interlace;
  v.dblRate = 25.0;
  return v;
}

inline K_AUD_PROPS AudioOf(int32_t channels, int32_t bits, int32_t rate = 48000) {
  return K_AUD_PROPS{channels, rate, bits, 0};
}

class BstrText {
 public:
  // A null text stays a null BSTR, which SysFreeString accepts.
  explicit BstrText(const char16_t* text) : m_b(text ? SysAllocString(text) : nullptr) {}
  ~BstrText() { SysFreeString(m_b); }
  // Two objects holding one BSTR would free it twice.
  BstrText(const BstrText&) = delete;
  BstrText& operator=(const BstrText&) = delete;
  operator BSTR() const { return m_b; }

 private:
  BSTR m_b;
};

struct FrameTestBase : ::testing::Test {
  ComPtr<IKFrameService> service = LinkedCoreService();
  ComPtr<IZTFactory> factory = QueryAs<IZTFactory>(service.Get());

  ComPtr<IZTFrame> Make(const K_VID_PROPS& video, const char16_t* propsText = nullptr,
                        const K_AUD_PROPS& audio = K_AUD_PROPS{}, int32_t samples = 0, const void* audioData = nullptr,
                        const void* pixels = nullptr) {
    K_AV_PROPS props{};
    props.vidProps = video;
    props.audProps = audio;
    BstrText text(propsText);
    ComPtr<IZTFrame> frame;
    EXPECT_EQ(factory->ZTFrameCreateFromMem(&props, reinterpret_cast<int64_t>(pixels), samples,
                                            reinterpret_cast<int64_t>(audioData), frame.Put(), text),
              S_OK);
    return frame;
  }
};

inline uint8_t* VideoOfFrame(IZTFrame* frame, int32_t* bytes = nullptr) {
  int32_t n = 0;
  int64_t address = 0;
  EXPECT_EQ(frame->ZTVideoGetBytes(&n, &address), S_OK);
  if (bytes) *bytes = n;
  return reinterpret_cast<uint8_t*>(address);
}

inline K_AV_PROPS PropsOf(IZTFrame* frame, int32_t* samples = nullptr) {
  K_AV_PROPS p{};
  EXPECT_EQ(frame->ZTAVPropsGet(&p, samples), S_OK);
  return p;
}

inline int64_t VideoIdOf(IUnknown* frame) {
  // The -1 remains when the object has no IKFrameInternal.
  int64_t id = -1;
  ComPtr<IKFrameInternal> internal = QueryAs<IKFrameInternal>(frame);
  if (internal) internal->VideoIdGet(&id);
  return id;
}
