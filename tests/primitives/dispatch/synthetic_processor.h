/*
 * Answers cpuid queries from a table of leaves and counts them. A test fills the table, then a
 * scope object makes it the current processor and installs Read as the source until the scope
 * ends. The scope keeps only a pointer, so the processor must outlive it, and later changes to its
 * leaves are seen.
 */
#pragma once
// A processor made of leaves the test chooses, installed as the cpuid source.
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "primitives/dispatch/processor_identification.h"

struct SyntheticProcessor {
  std::map<std::pair<uint32_t, uint32_t>, std::array<uint32_t, 4>> leaves;
  bool available = true;
  int reads = 0;

  // Needs at least 12 characters. Cpuid returns the name in the order EBX, EDX, ECX, so
  // "GenuineIntel" puts "ineI" into r[3] and "ntel" into r[2].
  void SetVendor(const char* vendor, uint32_t maxLeaf) {
    std::array<uint32_t, 4> r{maxLeaf, 0, 0, 0};
    std::memcpy(&r[1], vendor, 4);
    std::memcpy(&r[3], vendor + 4, 4);
    std::memcpy(&r[2], vendor + 8, 4);
    leaves[{0, 0}] = r;
  }
  // family/model as the plain 4-bit fields plus the extended ones.
  void SetLeaf1(uint32_t family, uint32_t model, uint32_t extModel, uint32_t extFamily, uint32_t ecx, uint32_t edx,
                uint32_t ebx = 0) {
    // Intel 6/26 has extModel 1, family 6 and model 10, which gives 0x000106A0.
    const uint32_t eax = (extFamily << 20) | (extModel << 16) | (family << 8) | (model << 4);
    leaves[{1, 0}] = {eax, ebx, ecx, edx};
  }
  void SetLongMode(bool on) {
    // Reports extended leaves up to 0x80000008, so that a caller checking the limit goes on to
    // read the long mode bit in 0x80000001.
    leaves[{0x80000000u, 0}] = {0x80000008u, 0, 0, 0};
    leaves[{0x80000001u, 0}] = {0, 0, 0, on ? (1u << 29) : 0u};
  }
  void Set(uint32_t leaf, uint32_t sub, std::array<uint32_t, 4> r) { leaves[{leaf, sub}] = r; }

  static SyntheticProcessor*& Current() {
    static SyntheticProcessor* current = nullptr;
    return current;
  }
  static void Read(uint32_t leaf, uint32_t sub, uint32_t regs[4]) {
    SyntheticProcessor* p = Current();
    ++p->reads;
    auto it = p->leaves.find({leaf, sub});
    // A leaf that was not set reads as four zeros, and the read still counts.
    for (int i = 0; i < 4; ++i) regs[i] = it == p->leaves.end() ? 0 : it->second[i];
  }
};

// Installs a synthetic processor for the scope of a test.
class ScopedSyntheticProcessor {
 public:
  explicit ScopedSyntheticProcessor(SyntheticProcessor& p) {
    SyntheticProcessor::Current() = &p;
    m_source = {p.available, &SyntheticProcessor::Read};
    m_previous = SetCpuidSource(&m_source);
  }
  ~ScopedSyntheticProcessor() {
    SetCpuidSource(m_previous);
    SyntheticProcessor::Current() = nullptr;
  }
  ScopedSyntheticProcessor(const ScopedSyntheticProcessor&) = delete;
  ScopedSyntheticProcessor& operator=(const ScopedSyntheticProcessor&) = delete;

 private:
  CpuidSource m_source{};
  const CpuidSource* m_previous = nullptr;
};
