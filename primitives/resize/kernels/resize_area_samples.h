#pragma once
// Sample reads and result writes of the area-average kernels. Internal
// linkage: each processor tier's build keeps its own copies.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "primitives/dispatch/primitive_memory.h"

namespace {

template <typename T>
double AreaLoad(const uint8_t* row, ptrdiff_t element)
{
    T v;
    std::memcpy(&v, row + element * static_cast<ptrdiff_t>(sizeof(T)), sizeof v);
    return static_cast<double>(v);
}

// A mean of in-range samples stays in range, so nothing is clamped: unsigned
// results keep the low bits of trunc(v + 0.5), signed ones round halves away
// from zero, floats are stored as computed.
template <typename T>
void AreaStore(uint8_t* row, ptrdiff_t element, double v)
{
    T out;
    if constexpr (std::is_same_v<T, float>) {
        out = static_cast<float>(v);
    } else if constexpr (std::is_same_v<T, int16_t>) {
        out = static_cast<int16_t>(v > 0 ? TruncateToInt32(v + 0.5) : TruncateToInt32(v - 0.5));
    } else {
        out = static_cast<T>(static_cast<int64_t>(v + 0.5));
    }
    std::memcpy(row + element * static_cast<ptrdiff_t>(sizeof(T)), &out, sizeof out);
}

} // namespace
