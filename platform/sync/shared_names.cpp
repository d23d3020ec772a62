#include "platform/sync/shared_names.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/text/utf_convert.h"

uint64_t HashName(std::u16string_view name, uint64_t basis) {
  uint64_t h = basis;
  for (char16_t c : name) {
    h = (h ^ (static_cast<uint64_t>(c) & 0xFF)) * 0x100000001B3ull;
    h = (h ^ (static_cast<uint64_t>(c) >> 8)) * 0x100000001B3ull;
  }
  return h;
}

std::string SharedObjectName(std::u16string_view name) {
  const char* space = std::getenv(kSharingNamespaceVariable);
  const std::u16string ns = Utf8ToUtf16(space ? space : "");
  constexpr uint64_t kBasisA = 0xCBF29CE484222325ull;
  constexpr uint64_t kBasisB = 0x84222325CBF29CE4ull;
  char text[96];
  std::snprintf(text, sizeof text, "zentrim/%u/%016llx/%016llx%016llx", static_cast<unsigned>(::geteuid()),
                static_cast<unsigned long long>(HashName(ns, kBasisA)),
                static_cast<unsigned long long>(HashName(name, kBasisA)),
                static_cast<unsigned long long>(HashName(name, kBasisB)));
  return text;
}
