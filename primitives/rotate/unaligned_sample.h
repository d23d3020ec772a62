#pragma once
// Sample loads and stores at any address: rows may start anywhere, so float
// and 16-bit samples are not always aligned to their size.
#include <cstring>

template <typename T>
inline T LoadSample(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

template <typename T>
inline void StoreSample(void* p, T v) {
  std::memcpy(p, &v, sizeof(T));
}
