#pragma once
// A picture as planes for the conversion by factor: luma and two chroma
// planes, or packed 3- or 4-byte RGB. Plane 1 always holds U (Cb) and plane
// 2 V (Cr); each primitive call maps them to its own plane convention.
#include <cstdint>

#include "convert/picture_placement.h"
#include "core/media/media_records.h"
#include "core/memory/blob_holder.h"
#include "platform/base/hresult.h"
#include "primitives/resize/resize_types.h"

class PlaneHelper;

inline constexpr int32_t kPlanarImageEmpty = 0;
inline constexpr int32_t kPlanarImagePlanes = 1;
inline constexpr int32_t kPlanarImageRgb24 = 3;
inline constexpr int32_t kPlanarImageRgb32 = 4;

struct PlanarImage {
  uint32_t fccType;  // packed RGB images only
  int32_t kind;
  uint8_t* planes[3];
  int32_t steps[3];  // negative for a bottom-up RGB picture (plane at its top display row)
  ImageSize sizes[3];
  ImageRect rects[3];
  int32_t totalBytes;
  uint32_t blackLevels[3];
};

void ResetPlanarImage(PlanarImage* image);
// Bytes of the plane layout InitPlanarImage gives the pixel format.
int64_t PlanarLayoutBytes(const K_VID_PROPS& props);
// Packed RGB pixels as an image (kind 3 or 4).
HRESULT InitRgbImage(PlanarImage* image, uint8_t* pixels, const K_VID_PROPS& props);
// Planes for a picture: 4:2:2 in `buffer` for packed YUV and RGB (filled from
// pixels when given), 4:2:0 for NV12 (in the buffer), I420 and YV12 (over the
// pixels, or the buffer without them). 0x80040201 for other formats.
// With a helper, a large packed 4:2:2 picture is split in two halves of rows.
HRESULT InitPlanarImage(PlanarImage* image, const uint8_t* pixels, const K_VID_PROPS& props, uint8_t* buffer,
                        PlaneHelper* helper = nullptr);
// Plane rectangles from a placement rectangle (the chroma ones subsampled).
void SetImageRect(PlanarImage* image, const PictureRect* rect);
// Every other row from the given field (negative: the plane unchanged).
// interlacedChroma: the 4:2:0 chroma rows alternate fields as the luma rows
// do, so an odd count of them splits as an odd height does.
PlanarImage FieldView(const PlanarImage& image, int32_t lumaField, int32_t chromaField, bool interlacedChroma = true);
// Some plane's rectangle does not cover its plane.
bool RectsLeaveBorder(const PlanarImage& image);
// The planes into a picture of the pixel format at `target` with row step
// `step`; temporary holds 2 x width x height bytes. With a helper, the
// two-pass writers (UYVY, RGB32) run in two row bands, one on the helper.
HRESULT WritePlanarImage(const PlanarImage& image, uint8_t* target, eZTCC fcc, int32_t step, uint8_t* temporary,
                         PlaneHelper* helper = nullptr);
// Resizes source into target by the rectangles (planes: lumaMode for luma,
// chromaMode for chroma). `block` grows for the twins the RGB routes need.
// With a helper, a large luma plane is resized on it beside the chroma planes.
// oneField: the source is a field view of an interlaced picture; the target
// then takes its chroma rows by the resize alone.
HRESULT ResizePlanarImage(const PlanarImage& source, const PlanarImage& target, int32_t lumaMode, int32_t chromaMode,
                          CHeapBlob& block, PlaneHelper* helper = nullptr, bool oneField = false);
