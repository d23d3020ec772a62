// The demonstration host: exercises what the system can do and prints it.
#include <cstdio>

#include "platform/win.h"

int main() {
  GUID g = {0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
  OLECHAR text[39];
  StringFromGUID2(g, text, 39);
  std::printf("GUID text form: ");
  for (const OLECHAR* p = text; *p; ++p) std::putchar(static_cast<char>(*p));
  std::printf("\n");
  return 0;
}
