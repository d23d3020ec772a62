/*
 * Counts the cpuid reads of one detection on a single thread, resets, then lets eight threads fill
 * small images and call the init partway through. The total reads must equal that of the single
 * run, and every fill must succeed with the right last byte.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "primitives/dispatch/processor_tier.h"
#include "primitives/dispatch/synthetic_processor.h"
#include "primitives/image/image_operations.h"

namespace {

// Threads that start their first conversion together detect the processor once,
// and entries called meanwhile run either tier with the same result.
TEST(ProcessorSelectionThreaded, FirstInitOnManyThreadsDetectsOnce) {
  ResetProcessorSelection();
  SyntheticProcessor once;
  once.SetVendor("AuthenticAMD", 1);
  once.SetLeaf1(15, 1, 0, 0, 1u << 0, (1u << 25) | (1u << 26));
  ScopedSyntheticProcessor reference(once);
  InitPrimitivesOnce();
  const int readsForOneDetection = once.reads;
  ResetProcessorSelection();

  SyntheticProcessor cpu = once;
  // The copy brings the reference run's count along, so it starts again from zero.
  cpu.reads = 0;
  ScopedSyntheticProcessor scope(cpu);
  std::atomic<bool> go{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      uint8_t pixels[16] = {};
      // Rounds 0 to 9 come before the thread's own init, so they may run before or after another
      // thread has switched the tier.
      for (int k = 0; k < 50; ++k) {
        if (k == 10) InitPrimitivesOnce();
        if (FillImage8(static_cast<uint8_t>(k), pixels, 4, 4, 4) != StatusOk || pixels[15] != k) ++wrong;
      }
    });
  }
  go.store(true);
  for (auto& t : threads) t.join();
  EXPECT_EQ(cpu.reads, readsForOneDetection);
  EXPECT_EQ(StoredProcessorCode(), 66);
  EXPECT_EQ(CurrentProcessorTier(), 2);
  EXPECT_EQ(wrong.load(), 0);
  ResetProcessorSelection();
}

}  // namespace
