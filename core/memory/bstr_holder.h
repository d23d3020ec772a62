#pragma once
// A BSTR freed when its holder goes out of scope; holders are not copied.
#include "platform/com/bstr.h"

namespace XMLParse {

struct BstrHolder {
  BSTR s = nullptr;
  ~BstrHolder() { SysFreeString(s); }
  BstrHolder() = default;
  BstrHolder(const BstrHolder&) = delete;
  BstrHolder& operator=(const BstrHolder&) = delete;
};

}  // namespace XMLParse
