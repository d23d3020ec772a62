#pragma once
// Bitmaps stored as resources of this module: checked as bitmap files
// against a table of video subtypes (sample size and subsampling), and
// returned as their info header and a copy of their pixel bytes.
#include "platform/base/types.h"
#include "platform/resources/resources.h"

struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The pixel buffer comes from CoTaskMemAlloc; the caller frees it.
HRESULT LoadBitmapResource(HMODULE module, uint16_t id, const OLECHAR* type, BITMAPINFOHEADER* header, BYTE** pixels);
// The same checks over bytes of a bitmap file.
HRESULT ParseBitmapFile(const BYTE* data, size_t size, BITMAPINFOHEADER* header, BYTE** pixels);
bool ValidateBitmapHeader(BITMAPINFOHEADER* header);
// The subtype table's row, or -1.
int32_t CheckSubtypeAlignment(uint32_t subtype, int32_t width, int32_t height, int32_t rowStep);
HRESULT GetSubtypeImageSize(uint32_t subtype, int32_t width, int32_t height, int64_t* size);

// The module's own no-signal bitmap: "CUSTOM" number 101, 24-bit, 32 x 16.
inline constexpr uint16_t kNoSignalBitmapId = 101;
inline constexpr int32_t kNoSignalBitmapWidth = 32;
inline constexpr int32_t kNoSignalBitmapHeight = 16;
// The colour of pixel (x, y) of that bitmap as stored (blue, green, red), rows bottom-up.
void NoSignalBitmapPixel(int32_t x, int32_t y, BYTE bgr[3]);
// Registers the module's resources (once; called by the code that reads them).
void RegisterLiveResources();
