#include "primitives/dispatch/processor_identification.h"

#include <cpuid.h>

#include <atomic>
#include <cstring>

namespace {

void ReadHardwareLeaf(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) {
  __cpuid_count(leaf, subleaf, regs[0], regs[1], regs[2], regs[3]);
}

// Every x86-64 processor can toggle the identification flag.
constexpr CpuidSource kHardwareSource = {true, ReadHardwareLeaf};

std::atomic<const CpuidSource*> g_source{&kHardwareSource};

int32_t Bit(uint32_t word, int bit) { return static_cast<int32_t>((word >> bit) & 1u); }

}  // namespace

const CpuidSource* SetCpuidSource(const CpuidSource* source) {
  return g_source.exchange(source ? source : &kHardwareSource);
}

int32_t CpuidIsHardware() { return g_source.load(std::memory_order_relaxed) == &kHardwareSource ? 1 : 0; }

int32_t HasCpuidInstruction() { return g_source.load(std::memory_order_relaxed)->available ? 1 : 0; }

void ReadCpuidLeaf(uint32_t out[4], uint32_t leaf, uint32_t subleaf) {
  g_source.load(std::memory_order_relaxed)->read(leaf, subleaf, out);
}

uint32_t GetMaxCpuidLeaf() {
  uint32_t r[4];
  ReadCpuidLeaf(r, 0, 0);
  return r[0];
}

int32_t IsGenuineIntel() {
  uint32_t r[4];
  ReadCpuidLeaf(r, 0, 0);
  char vendor[12];
  std::memcpy(vendor, &r[1], 4);
  std::memcpy(vendor + 4, &r[3], 4);
  std::memcpy(vendor + 8, &r[2], 4);
  return std::memcmp(vendor, "GenuineIntel", 12) == 0 ? 1 : 0;
}

void ReadProcessorFeatures(ProcessorFeatureRecord* record) {
  uint32_t l1[4];
  ReadCpuidLeaf(l1, 1, 0);
  const uint32_t eax = l1[0], ebx = l1[1], ecx = l1[2], edx = l1[3];
  uint32_t ext[4];
  ReadCpuidLeaf(ext, 0x80000000u, 0);
  int32_t longMode = 0;
  if (ext[0] >= 0x80000001u) {
    uint32_t e1[4];
    ReadCpuidLeaf(e1, 0x80000001u, 0);
    longMode = Bit(e1[3], 29);
  }
  const uint32_t maxLeaf = GetMaxCpuidLeaf();
  int32_t cores = 1;
  if (maxLeaf >= 4) {
    uint32_t l4[4];
    ReadCpuidLeaf(l4, 4, 0);
    cores = static_cast<int32_t>((l4[0] >> 26) & 0x3Fu) + 1;
  }
  uint32_t l2[4] = {0, 0, 0, 0};
  if (maxLeaf >= 2) ReadCpuidLeaf(l2, 2, 0);

  ProcessorFeatureRecord& f = *record;
  f.family = static_cast<int32_t>((eax >> 8) & 0xFu);
  f.stepping = static_cast<int32_t>(eax & 0xFu);
  f.model = static_cast<int32_t>((eax >> 4) & 0xFu);
  f.processorType = static_cast<int32_t>((eax >> 12) & 0x3u);
  f.leaf1Edx = static_cast<int32_t>(edx);
  f.leaf2Eax = static_cast<int32_t>(l2[0]);
  f.leaf2Edx = static_cast<int32_t>(l2[3]);
  f.mmx = Bit(edx, 23);
  f.sse = Bit(edx, 25);
  f.sse2 = Bit(edx, 26);
  f.severalLogicalProcessors = (Bit(edx, 28) && ((ebx >> 16) & 0xFFu) > 1) ? 1 : 0;
  f.sse3 = Bit(ecx, 0);
  f.longMode = longMode;
  f.ssse3 = Bit(ecx, 9);
  f.coresPerPackage = cores;
  f.sse41 = Bit(ecx, 19);
  f.sse42 = Bit(ecx, 20);
  f.extendedFamily = static_cast<int32_t>((eax >> 20) & 0xFFu);
  f.extendedModel = static_cast<int32_t>((eax >> 16) & 0xFu);
  f.movbe = Bit(ecx, 22);
  f.avx = Bit(ecx, 28);
  f.osxsave = Bit(ecx, 27);
}

int32_t CacheSizeFromDescriptors(const CacheDescriptor* table) {
  uint32_t r[4];
  ReadCpuidLeaf(r, 2, 0);
  if ((r[0] & 0xFFu) != 1) return -1;
  uint8_t bytes[16];
  int count = 0;
  for (int reg = 0; reg < 4; ++reg) {
    if (r[reg] & 0x80000000u) continue;  // holds no descriptors
    for (int b = reg == 0 ? 1 : 0; b < 4; ++b) bytes[count++] = static_cast<uint8_t>(r[reg] >> (8 * b));
  }
  if (count == 0) return -1;
  for (const CacheDescriptor* e = table; e->descriptor != 0; ++e) {
    for (int i = 0; i < count; ++i) {
      if (bytes[i] == static_cast<uint8_t>(e->descriptor)) return static_cast<int32_t>(e->size);
    }
  }
  return -1;
}
