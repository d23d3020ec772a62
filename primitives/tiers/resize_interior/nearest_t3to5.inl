// Nearest-neighbour interior kernels: scalar pixel copies (bit patterns,
// so the 16-bit members serve signed samples and floats arrive unchanged).
// The 3- and 1-element kernels take two destination pixels a step, the
// 4-element ones one pixel.

// True when the columns read are every second byte from the first one (the
// 2:1 downscale of one plane).
inline bool EverySecondColumn(const int32_t* colOffsets, int32_t width) {
  for (int32_t x = 1; x < width; ++x)
    if (colOffsets[x] != colOffsets[0] + 2 * x) return false;
  return true;
}

// The same for pixels of `bytes` bytes.
inline bool EverySecondPixel(const int32_t* colOffsets, int32_t width, int32_t bytes) {
  for (int32_t x = 1; x < width; ++x)
    if (colOffsets[x] != colOffsets[0] + 2 * bytes * x) return false;
  return true;
}

// Those rows: sixteen even bytes of 32 a step, by a mask and an unsigned
// pack, two steps at a time; no read past the last byte taken. The row's
// last sixteen (width > 16) come from one step that ends on that byte: its
// second load starts a byte early and shifts down, and it rewrites what the
// steps before it already stored with the same bytes.
inline void NearestRowsEverySecondByte(const uint8_t* s, uint8_t* d, int32_t dstStep, int32_t width, int32_t height,
                                       const int32_t* rowOffsets, int32_t first) {
  const __m128i low = _mm_set1_epi16(0xff);
  auto evens = [&](__m128i a, __m128i b) { return _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)); };
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  auto store = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
  const int32_t last = width - 16;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = s + rowOffsets[y] + first;
    uint8_t* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    int32_t x = 0;
    for (; x + 32 < width; x += 32) {
      const uint8_t* in = row + 2 * x;
      const __m128i a = load(in), b = load(in + 16), c = load(in + 32), e = load(in + 48);
      store(out + x, evens(a, b));
      store(out + x + 16, evens(c, e));
    }
    if (x + 16 < width) {
      store(out + x, evens(load(row + 2 * x), load(row + 2 * x + 16)));
      x += 16;
    }
    if (x < width) store(out + last, evens(load(row + 2 * last), _mm_srli_si128(load(row + 2 * last + 15), 1)));
  }
}

template <typename T, int Elements>
inline void NearestRowsTwoAStep(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height,
                                const int32_t* rowOffsets, const int32_t* colOffsets, int32_t pixelStride) {
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  if constexpr (std::is_same_v<T, uint8_t> && Elements == 1) {
    if (pixelStride == 1 && width > 16 && EverySecondColumn(colOffsets, width)) {
      NearestRowsEverySecondByte(s, d, dstStep, width, height, rowOffsets, colOffsets[0]);
      return;
    }
  }
  for (int32_t y = 0; y < height; ++y) {
    const T* row = s + rowOffsets[y];
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    int32_t x = 0;
    for (; x + 2 <= width; x += 2) {
      const T* a = row + colOffsets[x];
      const T* b = row + colOffsets[x + 1];
      T* oa = out + static_cast<ptrdiff_t>(x) * pixelStride;
      std::memcpy(oa, a, Elements * sizeof(T));
      std::memcpy(oa + pixelStride, b, Elements * sizeof(T));
    }
    if (x < width) {
      const T* a = row + colOffsets[x];
      std::memcpy(out + static_cast<ptrdiff_t>(x) * pixelStride, a, Elements * sizeof(T));
    }
  }
}

// Four-byte pixels read every second one from `first` (the 2:1 downscale):
// the even pixels of eight by one shuffle, eight pixels a step; no read past
// the last pixel taken. The row's last four (width > 4) come from one step
// that ends on that pixel, rewriting what the steps before it stored with
// the same bytes.
inline void NearestRowsEverySecondPixel32(const uint8_t* s, uint8_t* d, int32_t dstStep, int32_t width, int32_t height,
                                          const int32_t* rowOffsets, int32_t first) {
  auto load = [](const uint8_t* p) { return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); };
  auto store = [](uint8_t* p, __m128 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v)); };
  auto evens = [](__m128 a, __m128 b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)); };
  const int32_t last = width - 4;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = s + rowOffsets[y] + first;
    uint8_t* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    int32_t x = 0;
    for (; x + 8 < width; x += 8) {
      const uint8_t* in = row + 8 * x;
      store(out + 4 * x, evens(load(in), load(in + 16)));
      store(out + 4 * x + 16, evens(load(in + 32), load(in + 48)));
    }
    if (x + 4 < width) {
      store(out + 4 * x, evens(load(row + 8 * x), load(row + 8 * x + 16)));
      x += 4;
    }
    if (x < width) {
      // Pixels last .. last + 3 from the 28 bytes ending on the last one:
      // the second load starts a pixel early and moves down by one.
      const __m128 a = load(row + 8 * last);
      const __m128 b = _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(load(row + 8 * last + 12)), 4));
      store(out + 4 * last, evens(a, b));
    }
  }
}

template <typename T>
inline void NearestRowsCh4(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height,
                           const int32_t* rowOffsets, const int32_t* colOffsets) {
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (width > 4 && EverySecondPixel(colOffsets, width, 4)) {
      NearestRowsEverySecondPixel32(s, d, dstStep, width, height, rowOffsets, colOffsets[0]);
      return;
    }
  }
  for (int32_t y = 0; y < height; ++y) {
    const T* row = s + rowOffsets[y];
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    // Each pixel's four elements as one integer move, two pixels a step:
    // one pixel a step ran at the mercy of where the loop was linked.
    int32_t x = 0;
    for (; x + 1 < width; x += 2) {
      std::memcpy(out + 4 * static_cast<ptrdiff_t>(x), row + colOffsets[x], 4 * sizeof(T));
      std::memcpy(out + 4 * static_cast<ptrdiff_t>(x) + 4, row + colOffsets[x + 1], 4 * sizeof(T));
    }
    if (x < width) std::memcpy(out + 4 * static_cast<ptrdiff_t>(x), row + colOffsets[x], 4 * sizeof(T));
  }
}
