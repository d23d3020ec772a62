/*
 * Packs rows of 32-bit pixels into a buffer of three or four bytes a pixel and has libpng write it
 * to a file. Arguments are checked before anything is allocated, and the file gets its final name
 * only after libpng has reported success.
 */
#include "tools/demo/png_writer.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

HRESULT WritePngFile(const char* path, const uint8_t* pixels, int32_t width, int32_t height, ptrdiff_t rowBytes,
                     bool keepAlpha) {
  if (!path || !*path || !pixels || width <= 0 || height <= 0) return E_INVALIDARG;
  const ptrdiff_t pixelBytes = static_cast<ptrdiff_t>(width) * 4;
  // The magnitude is compared, so the negative step of a bottom-up buffer passes.
  if (std::llabs(static_cast<long long>(rowBytes)) < pixelBytes) return E_INVALIDARG;
  // libpng's simplified writer takes packed rows of its own channel orders.
  const size_t channels = keepAlpha ? 4 : 3;
  const size_t outRow = static_cast<size_t>(width) * channels;
  // libpng takes the row step as a signed 32-bit number: with alpha, 536870912 pixels would need
  // 2147483648 bytes, one too many.
  if (outRow > static_cast<size_t>(INT32_MAX)) return E_INVALIDARG;
  std::vector<uint8_t> packed;
  try {
    packed.resize(outRow * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (int32_t y = 0; y < height; ++y) {
    // With a negative rowBytes each further row lies before pixels in memory, while the packed
    // rows run top-down.
    const uint8_t* in = pixels + static_cast<ptrdiff_t>(y) * rowBytes;
    uint8_t* out = packed.data() + static_cast<size_t>(y) * outRow;
    if (keepAlpha) {
      std::memcpy(out, in, outRow);
      continue;
    }
    for (int32_t x = 0; x < width; ++x, in += 4, out += 3) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = keepAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  // Written beside the name and renamed over it: a failed write leaves
  // neither a half picture nor a lost older file.
  std::string part;
  try {
    part = std::string(path) + ".part";
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const int ok =
      png_image_write_to_file(&image, part.c_str(), 0, packed.data(), static_cast<png_int_32>(outRow), nullptr);
  png_image_free(&image);
  // The rename is tried only after a complete write; if either step fails, the part file is
  // removed.
  if (!ok || std::rename(part.c_str(), path) != 0) {
    std::remove(part.c_str());
    return E_FAIL;
  }
  return S_OK;
}
