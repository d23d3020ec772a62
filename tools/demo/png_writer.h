#pragma once
// Pictures of 32-bit pixels (bytes B, G, R, A in memory, as the window
// layer's images hold them) written as PNG files through libpng.
#include <cstddef>
#include <cstdint>

#include "platform/base/hresult.h"

// Writes width x height pixels, row 0 at pixels and each next row rowBytes
// further (negative for a bottom-up buffer), to the file at path (UTF-8).
// With keepAlpha the file is RGBA, otherwise RGB and the fourth byte is
// not read. E_INVALIDARG for a null path or picture, a size not above 0 or
// rows shorter than their pixels; E_FAIL when the file cannot be written
// (a file already under the name is then left as it was).
HRESULT WritePngFile(const char* path, const uint8_t* pixels, int32_t width, int32_t height, ptrdiff_t rowBytes,
                     bool keepAlpha);
