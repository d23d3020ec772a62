#include "primitives/dispatch/processor_tier.h"

#include "platform/sync/critical_section.h"
#include "primitives/dispatch/processor_identification.h"

std::atomic<int32_t> ProcessorTier{ProcessorTierGeneric};

namespace {

std::atomic<int32_t> g_processorCode{-1};
std::atomic<uint32_t> g_featureMaskLow{0xFFFFFFFFu};
std::atomic<uint32_t> g_featureMaskHigh{0xFFFFFFFFu};
// Nothing ever sets the detected features, so every feature test fails.
constexpr uint32_t kDetectedFeaturesLow = 0;
constexpr uint32_t kDetectedFeaturesHigh = 0;

CriticalSection& ProcessorDetectionLock() {
  static CriticalSection lock;
  return lock;
}

int32_t ClassifyByFeatures(const ProcessorFeatureRecord& f) {
  if (f.avx) return 70;
  if (f.sse42) return 69;
  if (f.sse41) return 68;
  if (f.ssse3) return 67;
  if (f.sse3) return 66;
  if (f.sse2) return 65;
  if (f.sse) return 64;
  if (f.longMode) return 96;
  return 0;
}

// The Intel family-6 model table; 0 means "classify by features".
int32_t ClassifyIntelFamily6(const ProcessorFeatureRecord& f, int32_t model) {
  switch (model) {
    case 1:
      return 3;
    case 3:
    case 5:
    case 6:
      return 4;
    case 7:
    case 8:
    case 10:
    case 11:
      return 5;
    case 9:
    case 13:
      return 9;
    case 14:
      return f.coresPerPackage > 1 ? 11 : 10;
    case 15:
      if (f.ssse3) return f.coresPerPackage > 2 ? 34 : 33;
      return 0;
    case 23:
      return f.sse41 ? 35 : 0;
    case 26:
      if (f.avx) return 70;
      return f.sse42 ? 37 : 0;
    case 28:
      return (f.ssse3 && f.movbe) ? 36 : 0;
    default:
      return 0;
  }
}

}  // namespace

int32_t StoredProcessorCode() { return g_processorCode.load(); }

int32_t ClassifyIntelProcessor() {
  if (!HasCpuidInstruction()) return 0;
  ProcessorFeatureRecord f{};
  ReadProcessorFeatures(&f);
  int32_t family = f.family;
  int32_t model = f.model;
  if (family == 6 || family == 15) model = f.extendedModel * 16 + f.model;
  if (family == 15) family = 15 + f.extendedFamily;
  if (IsGenuineIntel()) {
    int32_t code = 0;
    if (family == 5) {
      if (model == 1 || model == 2)
        code = 1;
      else if (model == 4)
        code = 2;
    } else if (family == 6) {
      code = ClassifyIntelFamily6(f, model);
    } else if (family == 15) {
      if (!f.sse3)
        code = f.severalLogicalProcessors ? 7 : 6;
      else
        code = f.longMode ? 32 : 8;
    }
    if (code != 0) return code;
  }
  return ClassifyByFeatures(f);
}

int32_t DetectProcessorCode() {
  const int32_t code = ClassifyIntelProcessor();
  if (code != 0) return code;
  if (!HasCpuidInstruction()) return 0;
  uint32_t r[4];
  ReadCpuidLeaf(r, 1, 0);
  const uint32_t ecx = r[2], edx = r[3];
  if (ecx & (1u << 20)) return 69;
  if (ecx & (1u << 19)) return 68;
  if (ecx & (1u << 9)) return 67;
  if (ecx & 1u) return 66;
  if (edx & (1u << 26)) return 65;
  if (edx & (1u << 25)) return 64;
  return 0;
}

int32_t StoreFeatureMask(uint32_t low, uint32_t high) {
  g_featureMaskLow.store(low);
  g_featureMaskHigh.store(high);
  return 1;
}

int32_t SetFeatureMask(uint32_t low, uint32_t high) {
  StoreFeatureMask(low, high);
  return 0;
}

int32_t TestFeatureMask(uint32_t low, uint32_t high) {
  const uint32_t l = kDetectedFeaturesLow & g_featureMaskLow.load(std::memory_order_relaxed) & low;
  const uint32_t h = kDetectedFeaturesHigh & g_featureMaskHigh.load(std::memory_order_relaxed) & high;
  return (l | h) != 0 ? 1 : 0;
}

uint32_t FeatureMaskLow() { return g_featureMaskLow.load(); }
uint32_t FeatureMaskHigh() { return g_featureMaskHigh.load(); }

PrimitiveStatus SelectProcessorTier(int32_t code) {
  int32_t tier;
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
      tier = ProcessorTierGeneric;
      break;
    case 6:
    case 7:
    case 9:
    case 17:
    case 65:
      tier = ProcessorTierSse2;
      break;
    case 8:
    case 10:
    case 11:
    case 32:
    case 66:
      tier = ProcessorTierSse3;
      break;
    case 33:
    case 34:
    case 36:
    case 67:
      tier = ProcessorTierSsse3;
      break;
    case 35:
    case 68:
      SetFeatureMask(0xFFFFF37Fu, 0xFFFFFFFFu);
      tier = ProcessorTierSse41;
      break;
    case 37:
    case 69:
      SetFeatureMask(0xFFFFF3FFu, 0xFFFFFFFFu);
      tier = ProcessorTierSse41;
      break;
    case 38:
    case 71:
      tier = ProcessorTierSse41;
      break;
    case 70:
      tier = ProcessorTierAvx;
      break;
    default:
      return StatusUnknownProcessorCode;
  }
  // The mask is stored before the tier, so a variant of the new tier sees it.
  ProcessorTier.store(tier);
  return StatusOk;
}

PrimitiveStatus SetProcessorTier(int32_t code) { return SelectProcessorTier(code); }

void InitPrimitivesOnce() {
  CriticalSectionLock lock(ProcessorDetectionLock());
  if (g_processorCode.load() != -1) return;
  const int32_t code = DetectProcessorCode();
  g_processorCode.store(code);
  SetProcessorTier(code);
}

void ResetProcessorSelection() {
  CriticalSectionLock lock(ProcessorDetectionLock());
  g_processorCode.store(-1);
  StoreFeatureMask(0xFFFFFFFFu, 0xFFFFFFFFu);
  ProcessorTier.store(ProcessorTierGeneric);
}
