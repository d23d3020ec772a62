/*
 * Feeds invented cpuid leaves to the processor detection and checks what it settles on: a
 * processor code, the tier that code selects and the low feature mask. InitPrimitivesOnce detects
 * once per reset, so the fixture and the loops reset the shared selection before a new processor
 * or code is tried. Other tests set codes directly to check the mapping from code to tier, and the
 * last one runs on the real machine.
 */
#include "primitives/dispatch/processor_tier.h"

#include <gtest/gtest.h>

#include "primitives/dispatch/synthetic_processor.h"

namespace {

// These are EDX bits of leaf 1, the two lines below hold ECX bits. Bit 28 is HTT in EDX but AVX in
// ECX, so a constant passed in the wrong field silently turns into another feature.
constexpr uint32_t kSse = 1u << 25, kSse2 = 1u << 26, kHtt = 1u << 28;
constexpr uint32_t kSse3 = 1u << 0, kSsse3 = 1u << 9, kSse41 = 1u << 19, kSse42 = 1u << 20;
constexpr uint32_t kMovbe = 1u << 22, kAvx = 1u << 28;

// The selection outlives a test, so resetting on both sides keeps one test's tier from reaching
// the next, whatever order they run in.
class ProcessorSelection : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcessorSelection(); }
  void TearDown() override { ResetProcessorSelection(); }
};

// One processor and its expected result. Family and model are the raw 4-bit fields of leaf 1:
// Intel 6/26 is written as model 10 with extModel 1, since 1 * 16 + 10 = 26.
struct DetectionRow {
  const char* what;
  const char* vendor;
  uint32_t family, model, extModel, extFamily, ecx, edx;
  bool longMode;
  uint32_t coresMinusOne;  // leaf 4 EAX bits 26-31
  int32_t code;
  int32_t tier;
  // 0xFFFFF37F clears bits 7, 10 and 11, and 0xFFFFF3FF clears bits 10 and 11. Only tier 4 rows
  // expect a narrowed mask.
  uint32_t maskLow;
};

// Several neighbouring rows differ in a single input, which pins down what decides the code: Intel
// 6/15 gives 34 with coresMinusOne 3 and 33 with 1, both in tier 3.
const DetectionRow kDetectionRows[] = {
    {"non-Intel SSE4.1 without SSE4.2", "AuthenticAMD", 15, 1, 0, 1, kSse3 | kSsse3 | kSse41, kSse | kSse2, true, 0, 68,
     4, 0xFFFFF37Fu},
    {"AVX whatever the system supports", "AuthenticAMD", 15, 1, 0, 8, kSse3 | kSse42 | kSse41 | kAvx, kSse | kSse2,
     true, 0, 70, 5, 0xFFFFFFFFu},
    {"Intel 6/26 SSE4.2 without AVX", "GenuineIntel", 6, 10, 1, 0, kSse3 | kSsse3 | kSse41 | kSse42, kSse | kSse2, true,
     3, 37, 4, 0xFFFFF3FFu},
    {"Intel 6/26 with AVX", "GenuineIntel", 6, 10, 1, 0, kSse3 | kSse42 | kAvx, kSse | kSse2, true, 3, 70, 5,
     0xFFFFFFFFu},
    {"Intel 6/42 classified by AVX", "GenuineIntel", 6, 10, 2, 0, kSse3 | kSse42 | kAvx, kSse | kSse2, true, 3, 70, 5,
     0xFFFFFFFFu},
    {"Intel 6/42 without AVX", "GenuineIntel", 6, 10, 2, 0, kSse3 | kSse42, kSse | kSse2, true, 3, 69, 4, 0xFFFFF3FFu},
    {"Intel 15 SSE3 64-bit", "GenuineIntel", 15, 4, 0, 0, kSse3, kSse | kSse2, true, 0, 32, 2, 0xFFFFFFFFu},
    {"Intel 15 SSE3 32-bit", "GenuineIntel", 15, 3, 0, 0, kSse3, kSse | kSse2, false, 0, 8, 2, 0xFFFFFFFFu},
    {"Intel 15 SSE2 one logical", "GenuineIntel", 15, 2, 0, 0, 0, kSse | kSse2, false, 0, 6, 1, 0xFFFFFFFFu},
    {"Intel 6/15 SSSE3 four cores", "GenuineIntel", 6, 15, 0, 0, kSse3 | kSsse3, kSse | kSse2, true, 3, 34, 3,
     0xFFFFFFFFu},
    {"Intel 6/15 SSSE3 two cores", "GenuineIntel", 6, 15, 0, 0, kSse3 | kSsse3, kSse | kSse2, true, 1, 33, 3,
     0xFFFFFFFFu},
    {"Intel 6/23 SSE4.1", "GenuineIntel", 6, 7, 1, 0, kSse3 | kSsse3 | kSse41, kSse | kSse2, true, 1, 35, 4,
     0xFFFFF37Fu},
    {"Intel 6/23 without SSE4.1", "GenuineIntel", 6, 7, 1, 0, kSse3 | kSsse3, kSse | kSse2, true, 1, 67, 3,
     0xFFFFFFFFu},
    {"Intel 6/28 SSSE3 MOVBE", "GenuineIntel", 6, 12, 1, 0, kSse3 | kSsse3 | kMovbe, kSse | kSse2, true, 1, 36, 3,
     0xFFFFFFFFu},
    {"Intel 6/14 one core", "GenuineIntel", 6, 14, 0, 0, kSse3, kSse | kSse2, false, 0, 10, 2, 0xFFFFFFFFu},
    {"Intel 6/14 two cores", "GenuineIntel", 6, 14, 0, 0, kSse3, kSse | kSse2, false, 1, 11, 2, 0xFFFFFFFFu},
    {"Intel 6/9", "GenuineIntel", 6, 9, 0, 0, 0, kSse | kSse2, false, 0, 9, 1, 0xFFFFFFFFu},
    {"Intel 6/1", "GenuineIntel", 6, 1, 0, 0, 0, 0, false, 0, 3, 0, 0xFFFFFFFFu},
    {"Intel 5/4", "GenuineIntel", 5, 4, 0, 0, 0, 0, false, 0, 2, 0, 0xFFFFFFFFu},
    {"other vendor SSE3", "AuthenticAMD", 15, 1, 0, 0, kSse3, kSse | kSse2, true, 0, 66, 2, 0xFFFFFFFFu},
    {"other vendor SSE2", "AuthenticAMD", 15, 1, 0, 0, 0, kSse | kSse2, true, 0, 65, 1, 0xFFFFFFFFu},
    {"other vendor SSE only", "AuthenticAMD", 6, 1, 0, 0, 0, kSse, false, 0, 64, 0, 0xFFFFFFFFu},
    {"64-bit without SSE", "AuthenticAMD", 6, 1, 0, 0, 0, 0, true, 0, 96, 0, 0xFFFFFFFFu},
    {"no features", "AuthenticAMD", 4, 1, 0, 0, 0, 0, false, 0, 0, 0, 0xFFFFFFFFu},
};

TEST_F(ProcessorSelection, DetectionRowsFromSyntheticLeaves) {
  for (const DetectionRow& row : kDetectionRows) {
    SCOPED_TRACE(row.what);
    // Without this reset the init below would keep the first row's code for every later row.
    ResetProcessorSelection();
    SyntheticProcessor cpu;
    cpu.SetVendor(row.vendor, 4);
    cpu.SetLeaf1(row.family, row.model, row.extModel, row.extFamily, row.ecx, row.edx);
    cpu.SetLongMode(row.longMode);
    // The low bit gives a nonzero cache type, which marks the leaf as describing a cache. The
    // shift binds tighter than the OR, so 3 gives 0x0C000001.
    cpu.Set(4, 0, {row.coresMinusOne << 26 | 1u, 0, 0, 0});
    ScopedSyntheticProcessor scope(cpu);
    EXPECT_EQ(DetectProcessorCode(), row.code);
    InitPrimitivesOnce();
    EXPECT_EQ(StoredProcessorCode(), row.code);
    EXPECT_EQ(CurrentProcessorTier(), row.tier);
    EXPECT_EQ(FeatureMaskLow(), row.maskLow);
    EXPECT_EQ(FeatureMaskHigh(), 0xFFFFFFFFu);
    // The answer is 0 even for rows whose two masks are all ones, so a full mask does not grant a
    // feature.
    EXPECT_EQ(TestFeatureMask(0xFFFFFFFFu, 0xFFFFFFFFu), 0);
  }
}

TEST_F(ProcessorSelection, NoIdentificationGivesCodeZero) {
  SyntheticProcessor cpu;
  // Must be set before the scope is built, because the scope copies this flag when it is
  // constructed.
  cpu.available = false;
  ScopedSyntheticProcessor scope(cpu);
  EXPECT_EQ(ClassifyIntelProcessor(), 0);
  EXPECT_EQ(DetectProcessorCode(), 0);
  InitPrimitivesOnce();
  EXPECT_EQ(StoredProcessorCode(), 0);
  EXPECT_EQ(CurrentProcessorTier(), 0);
}

TEST_F(ProcessorSelection, SecondInitDoesNotAskAgain) {
  SyntheticProcessor cpu;
  cpu.SetVendor("AuthenticAMD", 1);
  cpu.SetLeaf1(15, 1, 0, 0, kSse3, kSse | kSse2);
  ScopedSyntheticProcessor scope(cpu);
  EXPECT_EQ(CurrentProcessorTier(), 0);
  InitPrimitivesOnce();
  EXPECT_EQ(CurrentProcessorTier(), 2);
  const int reads = cpu.reads;
  // Keeps the comparison below from passing as zero reads against zero reads.
  EXPECT_GT(reads, 0);
  InitPrimitivesOnce();
  EXPECT_EQ(cpu.reads, reads);
}

TEST_F(ProcessorSelection, EveryCodeSelectsItsTier) {
  // Returns -1 for a code without a tier. That cannot be mistaken for a tier, as tiers run from 0
  // to 5, though -1 is also a known code, with tier 0.
  auto expectedTier = [](int32_t code) -> int32_t {
    switch (code) {
      case -1:
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
      case 16:
      case 64:
      case 96:
        return 0;
      case 6:
      case 7:
      case 9:
      case 17:
      case 65:
        return 1;
      case 8:
      case 10:
      case 11:
      case 32:
      case 66:
        return 2;
      case 33:
      case 34:
      case 36:
      case 67:
        return 3;
      case 35:
      case 68:
      case 37:
      case 69:
      case 38:
      case 71:
        return 4;
      case 70:
        return 5;
      default:
        return -1;
    }
  };
  // The sweep passes both ends of the known codes, -1 and 96, and crosses the gaps between them,
  // such as 12 to 15.
  for (int32_t code = -3; code <= 98; ++code) {
    SCOPED_TRACE(code);
    ResetProcessorSelection();
    ProcessorTier.store(3);  // an unknown code must leave this alone
    const int32_t tier = expectedTier(code);
    const PrimitiveStatus status = SetProcessorTier(code);
    if (tier < 0) {
      EXPECT_EQ(status, StatusUnknownProcessorCode);
      EXPECT_EQ(CurrentProcessorTier(), 3);
      EXPECT_EQ(FeatureMaskLow(), 0xFFFFFFFFu);
    } else {
      EXPECT_EQ(status, StatusOk);
      EXPECT_EQ(CurrentProcessorTier(), tier);
    }
  }
  // Back to tier 0, so the last check shows that the refused codes below changed nothing.
  ResetProcessorSelection();
  EXPECT_EQ(SelectProcessorTier(12), StatusUnknownProcessorCode);
  EXPECT_EQ(SelectProcessorTier(-2), StatusUnknownProcessorCode);
  EXPECT_EQ(SelectProcessorTier(97), StatusUnknownProcessorCode);
  EXPECT_EQ(CurrentProcessorTier(), 0);
}

// A new code replaces the mask rather than narrowing the previous one: 35 clears bit 7, and 69
// brings it back.
TEST_F(ProcessorSelection, FeatureMasksNarrowButNeverAllow) {
  EXPECT_EQ(SetProcessorTier(35), StatusOk);
  EXPECT_EQ(FeatureMaskLow(), 0xFFFFF37Fu);
  EXPECT_EQ(SetProcessorTier(69), StatusOk);
  EXPECT_EQ(FeatureMaskLow(), 0xFFFFF3FFu);
  EXPECT_EQ(SetFeatureMask(1, 2), 0);
  EXPECT_EQ(StoreFeatureMask(0xFFFFFFFFu, 0xFFFFFFFFu), 1);
  // Code 69 leaves bit 7 set and clears bit 11, yet both queries give 0.
  EXPECT_EQ(TestFeatureMask(1u << 7, 0), 0);
  EXPECT_EQ(TestFeatureMask(1u << 11, 0xFFFFFFFFu), 0);
}

// No synthetic source is installed here, so the result depends on the processor running the test.
TEST_F(ProcessorSelection, ThisMachineGetsATier) {
  InitPrimitivesOnce();
  EXPECT_GE(StoredProcessorCode(), 0);
  EXPECT_GE(CurrentProcessorTier(), 1);  // every x86-64 processor has SSE2
  EXPECT_LE(CurrentProcessorTier(), 5);
}

}  // namespace
