#include "platform/text/c_locale.h"

locale_t CLocale() {
  // The "C" locale is built into the C library, so this cannot fail; it
  // lives until the process ends.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}
