#pragma once
// The benchmarks' picture contents: bytes of a linear congruential sequence,
// the same every run so that times compare across runs and tiers.
#include <cstdint>
#include <vector>

// Fills `bytes` from the sequence at `state`; returns the state after the
// last byte, so that several buffers can continue one sequence.
inline uint32_t FillPseudoRandomBytes(std::vector<uint8_t>& bytes, uint32_t state)
{
    for (auto& byte : bytes)
        byte = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    return state;
}
