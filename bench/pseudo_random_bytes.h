#pragma once
// The benchmarks' picture contents: bytes of a linear congruential sequence,
// the same every run so that times compare across runs and tiers.
#include <cstddef>
#include <cstdint>
#include <vector>

// Fills `bytes` from the sequence at `state`; returns the state after the
// last byte, so that several buffers can continue one sequence.
inline uint32_t FillPseudoRandomBytes(std::vector<uint8_t>& bytes, uint32_t state) {
  for (auto& byte : bytes) byte = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  return state;
}

// A source picture of sequence bytes and a destination to write, made once
// per benchmark file (its sizes in bytes, the sequence's start).
struct PseudoRandomPictures {
  PseudoRandomPictures(size_t srcBytes, size_t dstBytes, uint32_t state) : src(srcBytes), dst(dstBytes) {
    FillPseudoRandomBytes(src, state);
  }
  std::vector<uint8_t> src, dst;
};
