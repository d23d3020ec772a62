// Nearest-neighbour interior kernels: scalar element copies (bit patterns,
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
            T* ob = oa + pixelStride;
            for (int c = 0; c < Elements; ++c) {
                oa[c] = a[c];
                ob[c] = b[c];
            }
        }
        if (x < width) {
            const T* a = row + colOffsets[x];
            T* oa = out + static_cast<ptrdiff_t>(x) * pixelStride;
            for (int c = 0; c < Elements; ++c)
                oa[c] = a[c];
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
            const T* a = row + colOffsets[x];
            T* o = out + 4 * static_cast<ptrdiff_t>(x);
            o[0] = a[0];
            o[1] = a[1];
            o[2] = a[2];
            o[3] = a[3];
        }
    }
}
