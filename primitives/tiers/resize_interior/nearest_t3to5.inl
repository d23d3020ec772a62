// Nearest-neighbour interior kernels: scalar pixel copies (bit patterns,
// so the 16-bit members serve signed samples and floats arrive unchanged).
// The 3- and 1-element kernels take two destination pixels a step, the
// 4-element ones one pixel.

// True when the columns read are every second byte from the first one (the
// 2:1 downscale of one plane).
inline bool EverySecondColumn(const int32_t* colOffsets, int32_t width)
{
    for (int32_t x = 1; x < width; ++x)
        if (colOffsets[x] != colOffsets[0] + 2 * x)
            return false;
    return true;
}

// Those rows: sixteen even bytes of 32 a step, by a mask and an unsigned
// pack; no read past the last byte taken.
inline void NearestRowsEverySecondByte(const uint8_t* s, uint8_t* d, int32_t dstStep, int32_t width, int32_t height,
                                       const int32_t* rowOffsets, int32_t first)
{
    const __m128i low = _mm_set1_epi16(0xff);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = s + rowOffsets[y] + first;
        uint8_t* out = d + static_cast<ptrdiff_t>(y) * dstStep;
        int32_t x = 0;
        for (; x + 16 < width; x += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * x + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                             _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
        }
        for (; x < width; ++x)
            out[x] = row[2 * x];
    }
}

template <typename T, int Elements>
inline void NearestRowsTwoAStep(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height,
                                const int32_t* rowOffsets, const int32_t* colOffsets, int32_t pixelStride)
{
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

template <typename T>
inline void NearestRowsCh4(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height,
                           const int32_t* rowOffsets, const int32_t* colOffsets)
{
    const T* s = static_cast<const T*>(src);
    T* d = static_cast<T*>(dst);
    for (int32_t y = 0; y < height; ++y) {
        const T* row = s + rowOffsets[y];
        T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
        for (int32_t x = 0; x < width; ++x) {
            // The pixel's four elements as one integer move.
            std::memcpy(out + 4 * static_cast<ptrdiff_t>(x), row + colOffsets[x], 4 * sizeof(T));
        }
    }
}
