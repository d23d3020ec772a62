/*
 * Compares two BSTRs by their stored lengths, so embedded nulls count, and turns the sign into a
 * VARCMP_* code.
 */
#include "platform/com/var_bstr_cmp.h"

#include "platform/text/case_fold.h"

HRESULT VarBstrCmp(BSTR left, BSTR right, DWORD, DWORD flags) {
  const std::u16string_view a(left ? left : u"", left ? SysStringLen(left) : 0);
  const std::u16string_view b(right ? right : u"", right ? SysStringLen(right) : 0);
  const int c = (flags & NORM_IGNORECASE) ? CompareNoCase(a, b) : a.compare(b);
  // VARCMP_LT has the value of S_OK, so equality must be tested against VARCMP_EQ.
  return c < 0 ? VARCMP_LT : c > 0 ? VARCMP_GT : VARCMP_EQ;
}
