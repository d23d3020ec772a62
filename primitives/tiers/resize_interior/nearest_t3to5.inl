// Nearest-neighbour interior kernels: scalar pixel copies (bit patterns,
// so the 16-bit members serve signed samples and floats arrive unchanged).
// The 3- and 1-element kernels take two destination pixels a step, the
// 4-element ones one pixel.

template <typename T, int Elements>
inline void NearestRowsTwoAStep(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height,
                                const int32_t* rowOffsets, const int32_t* colOffsets, int32_t pixelStride)
{
    const T* s = static_cast<const T*>(src);
    T* d = static_cast<T*>(dst);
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
