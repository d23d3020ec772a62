// Section: the processor tier the primitives dispatch on.
#include <cstdio>

#include "primitives/dispatch/processor_tier.h"
#include "tools/demo/demo_sections.h"

void ShowProcessorTier() {
  // Tier 5 stands for every processor with AVX (AVX2 and later included);
  // it runs the same code as tier 4, built for SSE4.1.
  static const char* const kNames[kProcessorTierCount] = {
      "0: plain C++, no vector instructions",
      "1: SSE2 vector instructions",
      "2: SSE3",
      "3: SSSE3",
      "4: SSE4.1",
      "5: the processor has AVX or later; this tier runs the SSE4.1 code of tier 4"};
  InitPrimitivesOnce();
  std::printf("Processor tier (which of the six builds of each image and sound routine runs here)\n");
  std::printf("  chosen for this processor: tier %s\n", kNames[CurrentProcessorTier()]);
  std::printf("  every routine called below runs its build for that tier\n");
}
