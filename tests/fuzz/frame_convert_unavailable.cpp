// The fuzz build leaves the frame conversion out (its tier files need their
// own compile flags); no fuzz target converts a frame, so ZTConvert answers
// E_NOTIMPL there.
#include "core_module_stand_in/frame.h"

namespace zt_core_module {

HRESULT CoreFrame::ZTConvert(const K_AV_PROPS*, IZTFrame** converted, int32_t, BSTR, BSTR) {
  if (converted) *converted = nullptr;
  return E_NOTIMPL;
}

}  // namespace zt_core_module
