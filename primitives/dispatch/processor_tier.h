#pragma once
// The process-wide processor tier that every primitive entry dispatches on,
// and the processor classification that chooses it once per process.
#include <atomic>
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"

inline constexpr int32_t ProcessorTierGeneric = 0;
inline constexpr int32_t ProcessorTierSse2 = 1;
inline constexpr int32_t ProcessorTierSse3 = 2;
inline constexpr int32_t ProcessorTierSsse3 = 3;
inline constexpr int32_t ProcessorTierSse41 = 4;
inline constexpr int32_t ProcessorTierAvx = 5;
inline constexpr int32_t kProcessorTierCount = 6;

// 0 until the first frame conversion chooses; always 0 to 5. Entries read it
// with one relaxed load: a thread that races the choice runs either tier, and
// both give the same results.
extern std::atomic<int32_t> ProcessorTier;

inline int32_t CurrentProcessorTier() { return ProcessorTier.load(std::memory_order_relaxed); }

// Detects the processor and chooses the tier, once per process (later calls do nothing).
void InitPrimitivesOnce();

// The stored classification: -1 until InitPrimitivesOnce has run.
int32_t StoredProcessorCode();

int32_t DetectProcessorCode();
int32_t ClassifyIntelProcessor();  // 0 when it has no answer

PrimitiveStatus SetProcessorTier(int32_t code);
PrimitiveStatus SelectProcessorTier(int32_t code);

int32_t SetFeatureMask(uint32_t low, uint32_t high);
int32_t StoreFeatureMask(uint32_t low, uint32_t high);
// 1 when detected features, mask and request share a bit in either word.
int32_t TestFeatureMask(uint32_t low, uint32_t high);
uint32_t FeatureMaskLow();
uint32_t FeatureMaskHigh();

// Returns the process to its state at load (code -1, tier 0, full mask); for tests of the detection.
void ResetProcessorSelection();
