// Section: the processor tier the primitives dispatch on.
#include <cstdio>

#include "primitives/dispatch/processor_tier.h"
#include "tools/demo/demo_sections.h"

void ShowProcessorTier() {
  static const char* const kNames[kProcessorTierCount] = {
      "0, plain C++", "1, SSE2", "2, SSE3", "3, SSSE3", "4, SSE4.1", "5, AVX (running the SSE4.1 builds)"};
  InitPrimitivesOnce();
  std::printf("Processor tier\n");
  std::printf("  chosen for this processor: tier %s\n", kNames[CurrentProcessorTier()]);
  std::printf("  every primitive call below jumps through its table to that tier's variant\n");
}
