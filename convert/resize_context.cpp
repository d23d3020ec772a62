/*
 * Computes and caches which source rows, with which weights, make up each target row of a vertical
 * resize, and tears down the state kept between pictures. BuildVerticalWeights fills real weights
 * for two tables, normally one for even and one for odd source rows, and WeightTableQuantise turns
 * them into bytes. The cache key is cleared before a rebuild and set only after both tables are
 * done, so a matching key stands for finished tables. Builds and resets take the cache's lock, and
 * a build resets the cache while already holding it.
 */
#include "convert/resize_context.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "convert/convert_memory.h"

namespace {

// Half away from zero.
double RoundHalfAway(double v) { return v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

template <class T>
void Release(std::vector<T>& v) {
  // Swapping with an empty vector gives the memory back, which clear() wouldn't do.
  std::vector<T>().swap(v);
}

}  // namespace

void WeightTableFree(WeightTable* table) {
  if (!table) return;
  Release(table->weights);
  Release(table->integerSums);
  Release(table->rowIndices);
  Release(table->realWeights);
  Release(table->rowSums);
  Release(table->tapCounts);
  table->rows = 0;
  table->taps = 0;
}

void WeightTableAllocate(WeightTable* table, int32_t rows, int32_t taps) {
  WeightTableFree(table);
  if (ConvertAllocationFails()) throw std::bad_alloc();
  const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(taps);
  table->rows = rows;
  table->taps = taps;
  table->realWeights.assign(cells, 0.0);
  // The zeros matter: the build adds to the row sums, and a tap it never reaches keeps weight 0.
  table->rowSums.assign(static_cast<size_t>(rows), 0.0);
  table->rowIndices.assign(cells, 0);
}

void WeightTableQuantise(WeightTable* table) {
  const int32_t rows = table->rows, taps = table->taps;
  const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(taps);
  Release(table->weights);
  Release(table->integerSums);
  Release(table->tapCounts);
  table->weights.assign(cells, 0);
  table->integerSums.assign(static_cast<size_t>(rows), 0);
  table->tapCounts.assign(static_cast<size_t>(rows), 0);
  for (int32_t r = 0; r < rows; ++r) {
    int32_t* index = &table->rowIndices[static_cast<size_t>(r) * taps];
    const double* real = &table->realWeights[static_cast<size_t>(r) * taps];
    uint8_t* w8 = &table->weights[static_cast<size_t>(r) * taps];
    const double sum = table->rowSums[r];
    int32_t isum = 0, count = 0;
    bool ended = false;
    // Saved before the loop, which overwrites the -1 of a row without taps; such a row falls back
    // to source row 0.
    const int32_t nearest = index[0] >= 0 ? index[0] : 0;
    for (int32_t t = 0; t < taps; ++t) {
      if (index[t] < 0) ended = true;
      if (!ended && sum > 0 && isum < 255) {
        // Rounding can overshoot 255, so the tap that crosses it is cut back: two equal weights
        // give 127.5 each, rounded to 128 and 128, and the second becomes 127.
        int32_t w = static_cast<int32_t>(RoundHalfAway(real[t] / sum * 255.0));
        isum += w;
        if (isum > 255) {
          w -= isum - 255;
          isum = 255;
        }
        w8[t] = static_cast<uint8_t>(w);
        count = t + 1;
      } else {
        w8[t] = 0;
        // Unused taps repeat the previous row with weight 0, so that no index stays negative for a
        // reader that goes through all taps.
        index[t] = t > 0 ? index[t - 1] : 0;
      }
    }
    // The first tap, the nearest row, takes what rounding lost: seven equal weights give 7 x 36 =
    // 252, so it becomes 39.
    if (isum > 0 && isum < 255) w8[0] = static_cast<uint8_t>(w8[0] + (255 - isum));
    if (isum == 0) {
      // No positive weight: the nearest row of the field, alone.
      index[0] = nearest;
      w8[0] = 255;
      isum = 255;
      count = 1;
    }
    table->integerSums[r] = isum;
    table->tapCounts[r] = count;
  }
}

ResizeWeightsCache::~ResizeWeightsCache() {
  ResizeWeightsCacheReset(this);
  WeightTableFree(&tables[0]);
  WeightTableFree(&tables[1]);
}

void ResizeWeightsCacheReset(ResizeWeightsCache* cache) {
  if (!cache) return;
  CriticalSectionLock guard(cache->lock);
  cache->sourceRows = cache->targetRows = cache->fieldKind = 0;
  for (void*& p : cache->auxiliary) {
    std::free(p);
    p = nullptr;
  }
  WeightTableFree(&cache->tables[0]);
  WeightTableFree(&cache->tables[1]);
}

HRESULT BuildVerticalWeights(ResizeWeightsCache* cache, int32_t srcN, int32_t dstN, int32_t kind, int32_t taps,
                             double s) {
  if (!cache) return E_POINTER;
  if (srcN < 1 || dstN < 1 || taps < 1) return E_INVALIDARG;
  CriticalSectionLock guard(cache->lock);
  if (cache->sourceRows == srcN && cache->targetRows == dstN && cache->fieldKind == kind && cache->softness == s)
    return S_FALSE;
  ResizeWeightsCacheReset(cache);
  // Kind 0 maps field to field (every second row on both sides), kind 3 takes every row on both
  // sides, and the other kinds make every target row from the rows of one source parity.
  const int32_t dstDiv = kind == 0 ? 2 : 1;
  const int32_t srcDiv = kind == 3 ? 1 : 2;
  // The loop below runs up to and including R. With 5 target rows in steps of 2, R is 2 and
  // entries 0 to 2 cover rows 0, 2 and 4.
  const int32_t R = dstN / dstDiv;
  WeightTable& t0 = cache->tables[0];
  WeightTable& t1 = cache->tables[1];
  WeightTableAllocate(&t0, R + 1, taps);
  WeightTableAllocate(&t1, R + 1, taps);

  const double ratio = std::fabs(static_cast<double>(srcN) / static_cast<double>(dstN));
  const int32_t lastEven = (srcN - 1) & ~1;
  const int32_t last = srcN - 1;
  const double distScale = (kind == 1 || kind == 2) ? 2.0 : 1.0;

  const bool gaussian = s > 0;
  double norm, a = 0.0;
  if (gaussian) {
    double sigma = ratio > 1 ? ratio * s / 1.2 : ratio * s * 1.5;
    if (kind != 0) sigma /= 2;
    // The factor cancels when the weights are divided by their row sum; only the width of the
    // curve affects the result.
    norm = 1.0 / (std::sqrt(2.0 * M_PI) * sigma);
    a = 1.0 / (2.0 * sigma * sigma);
  } else {
    norm = srcDiv;
  }
  auto weight = [&](double d) {
    if (gaussian) return std::exp(-d * d * a) * norm;
    return d < norm ? norm - d : 0.0;
  };

  for (int32_t i = 0; i <= R; ++i) {
    const double pos0 = static_cast<double>(i * dstDiv) * ratio;
    const double pos1 = static_cast<double>(i * dstDiv + dstDiv - 1) * ratio;
    const int32_t c0 = static_cast<int32_t>(RoundHalfAway(pos0)), c1 = static_cast<int32_t>(RoundHalfAway(pos1));
    // Points away from the exact position, so that the first step, whose offset is -1, goes
    // towards it. Position 2.6 visits rows 3, 2, 4, 1, 5 and position 2.4 visits 2, 3, 1, 4, 0:
    // nearest first, as the first tap has to be.
    const int32_t dir0 = c0 > pos0 ? 1 : -1, dir1 = c1 > pos1 ? 1 : -1;
    int32_t* idx0 = &t0.rowIndices[static_cast<size_t>(i) * taps];
    double* w0 = &t0.realWeights[static_cast<size_t>(i) * taps];
    int32_t* idx1 = &t1.rowIndices[static_cast<size_t>(i) * taps];
    double* w1 = &t1.realWeights[static_cast<size_t>(i) * taps];
    int32_t n0 = 0, n1 = 0;
    const int32_t lastOfParity = srcDiv == 2 ? lastEven : last;
    // Enough steps to find all taps on one side when the other side lies outside the picture.
    const int32_t candidates = taps * srcDiv * 2;
    for (int32_t j = 0; j <= candidates; ++j) {
      const int32_t offset = (j % 2 == 0) ? j / 2 : -(j + 1) / 2;
      const int32_t r0 = c0 + dir0 * offset;
      if (n0 < taps && r0 >= 0 && r0 <= lastOfParity && r0 % srcDiv == 0) {
        idx0[n0] = r0;
        w0[n0] = weight(std::fabs(r0 - pos0) * distScale);
        t0.rowSums[i] += w0[n0];
        ++n0;
      }
      if (srcDiv == 2) {
        const int32_t r1 = c1 + dir1 * offset;
        if (n1 < taps && r1 >= 1 && r1 <= last && r1 % 2 == 1) {
          idx1[n1] = r1;
          w1[n1] = weight(std::fabs(r1 - pos1) * distScale);
          t1.rowSums[i] += w1[n1];
          ++n1;
        }
      }
      if (n0 >= taps && (srcDiv != 2 || n1 >= taps)) break;
    }
    // Marks the end of a short row; the zero-filled index after it would otherwise read as source
    // row 0.
    if (n0 < taps) idx0[n0] = -1;
    if (n1 < taps) idx1[n1] = -1;
  }
  WeightTableQuantise(&t0);
  WeightTableQuantise(&t1);
  cache->sourceRows = srcN;
  cache->targetRows = dstN;
  cache->fieldKind = kind;
  cache->softness = s;
  return S_OK;
}

ResizeContext::~ResizeContext() {
  // Members are destroyed in reverse order, so the lanes, work blocks and lock would go before the
  // pool; its threads have to end first.
  pool.Stop(INFINITE, false);
  rowHelper.Stop();
}

void ResizeLane::FreeBlocks() {
  // A flag that was already set belongs to a running resize, which keeps both the blocks and the
  // duty to clear it.
  if (blocksTaken.exchange(true)) return;
  for (CHeapBlob& block : blocks) HeapBlobFree(block);
  blocksTaken.store(false);
}

void ResizeContext::Reset() {
  CriticalSectionLock guard(lock);
  for (ResizeLane& lane : lanes) {
    ResizeWeightsCacheReset(&lane.cache);
    lane.pool.Stop(INFINITE, false);
    lane.FreeBlocks();
  }
  for (CHeapBlob& block : workBlocks) HeapBlobFree(block);
  pool.Stop(INFINITE, false);
  rowHelper.Stop();
}
