#pragma once
// The "C" locale, for reading and printing numbers the same way whatever
// locale the host process has set (a comma-decimal locale must not turn
// "1.5" into "1,5").
#include <locale.h>

locale_t CLocale();

// Makes the "C" locale the calling thread's locale for the guard's lifetime.
class ScopedCLocale {
 public:
  ScopedCLocale() : m_previous(uselocale(CLocale())) {}
  ~ScopedCLocale() { uselocale(m_previous); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t m_previous;
};
