#pragma once
// Processor identification (the cpuid leaves) behind a replaceable source, so
// that tests can present any processor to the detection and cache queries.
#include <cstdint>

// One leaf read: EAX, EBX, ECX, EDX of (leaf, subleaf).
struct CpuidSource {
  bool available;  // false: the processor has no identification instruction
  void (*read)(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);
};

// Installs a synthetic processor (null: the real one) and returns the previous source.
const CpuidSource* SetCpuidSource(const CpuidSource* source);
// 1 while the real processor answers (no synthetic one installed), so callers
// may keep what it told them: its answers never change in a process.
int32_t CpuidIsHardware();

// The fields of a processor, in the order the detection fills them.
struct ProcessorFeatureRecord {
  int32_t family;
  int32_t stepping;
  int32_t model;
  int32_t processorType;
  int32_t leaf1Edx;
  int32_t leaf2Eax;
  int32_t leaf2Edx;
  int32_t mmx;
  int32_t reserved;
  int32_t sse;
  int32_t sse2;
  int32_t severalLogicalProcessors;
  int32_t sse3;
  int32_t longMode;
  int32_t ssse3;
  int32_t coresPerPackage;
  int32_t sse41;
  int32_t sse42;
  int32_t extendedFamily;
  int32_t extendedModel;
  int32_t movbe;
  int32_t avx;
  int32_t osxsave;
};
static_assert(sizeof(ProcessorFeatureRecord) == 23 * 4);

// A leaf-2 descriptor and the cache size it stands for; a table ends with descriptor 0.
struct CacheDescriptor {
  uint32_t descriptor;  // only the low byte is compared
  uint32_t size;
};

int32_t HasCpuidInstruction();
uint32_t GetMaxCpuidLeaf();
int32_t IsGenuineIntel();
void ReadCpuidLeaf(uint32_t out[4], uint32_t leaf, uint32_t subleaf);
void ReadProcessorFeatures(ProcessorFeatureRecord* record);
// The size of the first table entry whose descriptor leaf 2 reports, or -1.
int32_t CacheSizeFromDescriptors(const CacheDescriptor* table);
