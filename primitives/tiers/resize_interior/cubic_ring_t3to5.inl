// The ring of the cubic kernels (Lagrange by factor and weight tables
// alike), included inside a tier build's namespace.

// The ring of four filtered rows (T-1, T0, T+1, T+2) of the cubic kernels.
template <typename Filter, typename Vertical>
inline void CubicRing(int32_t srcStep, int32_t height, const int32_t* rowOffsets, float* rowBuffer0, float* rowBuffer1,
                      float* rowBuffer2, float* rowBuffer3, const Filter& filter, const Vertical& vertical) {
  const int32_t S = srcStep;
  const int32_t o = rowOffsets[0];
  filter(o - S, rowBuffer1);
  filter(o, rowBuffer2);
  filter(o + S, rowBuffer3);
  float* r[4] = {rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3};
  int32_t prev = S >= 1 ? o - 1 : o + 1;
  auto reached = [S](int32_t n, int32_t bound) { return S >= 1 ? n >= bound : n <= bound; };
  for (int32_t y = 0; y < height; ++y) {
    const int32_t n = rowOffsets[y];
    if (S >= 1 ? n > prev : n < prev) {
      float* t = r[0];
      r[0] = r[1];
      r[1] = r[2];
      r[2] = r[3];
      r[3] = t;
      filter(n + 2 * S, r[3]);
      if (reached(n, prev + 2 * S)) {
        t = r[0];
        r[0] = r[1];
        r[1] = r[2];
        r[2] = t;
        filter(n + S, r[2]);
        if (reached(n, prev + 3 * S)) {
          std::swap(r[0], r[1]);
          filter(n, r[1]);
          if (reached(n, prev + 4 * S)) filter(n - S, r[0]);
        }
      }
      prev = n;
    }
    vertical(y, r);
  }
}
