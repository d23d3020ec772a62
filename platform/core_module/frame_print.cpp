/*
 * Answers every request to print text on a frame with E_NOTIMPL.
 */
#include "platform/core_module/frame.h"

namespace zt_core_module {
HRESULT CoreFrame::ZTPrint(BSTR, double, const ZT_RECT*, eZTTextFlags, BSTR) { return E_NOTIMPL; }
}  // namespace zt_core_module
