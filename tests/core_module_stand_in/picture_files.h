#pragma once
// Test-side writers of the published picture formats: BMP (24 and 32 bits,
// either orientation) and PNG built chunk by chunk over zlib (not libpng),
// so the loader is checked against files made without its own library.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace picture_files {

inline void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x)), v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) { Put16(v, x & 0xFFFF), Put16(v, x >> 16); }
inline void Put32Be(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}

// pixels: top row first, bits / 8 bytes a pixel in file order (B, G, R[, A]).
inline std::vector<uint8_t> Bmp(int32_t width, int32_t height, int bits, bool topDown,
                                const std::vector<uint8_t>& pixels) {
  const uint32_t stride = (static_cast<uint32_t>(width) * bits + 31) / 32 * 4;
  std::vector<uint8_t> f = {'B', 'M'};
  Put32(f, 54 + stride * height), Put32(f, 0), Put32(f, 54);
  Put32(f, 40), Put32(f, static_cast<uint32_t>(width)), Put32(f, static_cast<uint32_t>(topDown ? -height : height));
  Put16(f, 1), Put16(f, static_cast<uint32_t>(bits)), Put32(f, 0), Put32(f, stride * height);
  Put32(f, 2835), Put32(f, 2835), Put32(f, 0), Put32(f, 0);
  const int bpp = bits / 8;
  for (int32_t r = 0; r < height; ++r) {
    const int32_t y = topDown ? r : height - 1 - r;
    const size_t start = f.size();
    f.insert(f.end(), pixels.begin() + static_cast<ptrdiff_t>(y) * width * bpp,
             pixels.begin() + static_cast<ptrdiff_t>(y + 1) * width * bpp);
    f.resize(start + stride, 0);
  }
  return f;
}

inline void Chunk(std::vector<uint8_t>& f, const char* type, const std::vector<uint8_t>& body) {
  Put32Be(f, static_cast<uint32_t>(body.size()));
  const size_t start = f.size();
  f.insert(f.end(), type, type + 4);
  f.insert(f.end(), body.begin(), body.end());
  Put32Be(f, static_cast<uint32_t>(crc32(0, f.data() + start, static_cast<uInt>(f.size() - start))));
}

// rows: the unfiltered scanlines (top first); each gets filter type `filter` (0 none, 1 sub).
inline std::vector<uint8_t> Png(uint32_t width, uint32_t height, int depth, int colourType,
                                const std::vector<std::vector<uint8_t>>& rows, const std::vector<uint8_t>& palette = {},
                                const std::vector<uint8_t>& transparency = {}, int filter = 0) {
  std::vector<uint8_t> f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  Put32Be(ihdr, width), Put32Be(ihdr, height);
  ihdr.push_back(static_cast<uint8_t>(depth)), ihdr.push_back(static_cast<uint8_t>(colourType));
  ihdr.push_back(0), ihdr.push_back(0), ihdr.push_back(0);
  Chunk(f, "IHDR", ihdr);
  // sRGB: sample values are taken as they stand.
  Chunk(f, "sRGB", {0});
  if (!palette.empty()) Chunk(f, "PLTE", palette);
  if (!transparency.empty()) Chunk(f, "tRNS", transparency);
  const int channels = colourType == 0 || colourType == 3 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
  const size_t bpp = std::max<size_t>(1, static_cast<size_t>(channels * depth / 8));
  std::vector<uint8_t> raw;
  for (const auto& row : rows) {
    raw.push_back(static_cast<uint8_t>(filter));
    for (size_t i = 0; i < row.size(); ++i)
      raw.push_back(filter == 1 && i >= bpp ? static_cast<uint8_t>(row[i] - row[i - bpp]) : row[i]);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(packedSize);
  Chunk(f, "IDAT", packed);
  Chunk(f, "IEND", {});
  return f;
}

}  // namespace picture_files
