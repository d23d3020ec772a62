/*
 * Manages what a VARIANT owns and converts values between its types. VariantChangeType checks both
 * tags and builds the answer in a local VARIANT, through VariantCopy when the type stays the same
 * and Convert when it changes; only then does it clear dest and move the answer in. Numeric
 * targets go through a double read by AsDouble, text targets through ToText. Numbers are parsed
 * and printed with from_chars and to_chars, which ignore the locale.
 */
#include "platform/com/variant.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/text/case_fold.h"

namespace {

// Tags carrying flag bits such as VT_BYREF or VT_ARRAY match no case, so VariantChangeType refuses
// them before Convert reads a payload.
bool IsSupported(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
      return true;
    default:
      return false;
  }
}

bool IsBlank(OLECHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The text between leading and trailing blanks, as ASCII; false when a
// character outside ASCII remains (no number or word contains one).
bool TrimmedAscii(BSTR text, std::string* out) {
  // A null BSTR has length 0, so it is not indexed and gives an empty string.
  const UINT n = SysStringLen(text);
  UINT b = 0, e = n;
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  out->clear();
  for (UINT i = b; i < e; ++i) {
    if (text[i] > 0x7F) return false;
    out->push_back(static_cast<char>(text[i]));
  }
  return true;
}

// A decimal number: optional sign, digits with an optional '.' fraction,
// optional exponent. Words such as "inf" or "nan" are not numbers.
HRESULT ParseNumber(BSTR text, double* out) {
  std::string s;
  if (!TrimmedAscii(text, &s) || s.empty()) return DISP_E_TYPEMISMATCH;
  size_t start = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    start = 1;
  }
  // from_chars would itself accept "inf", "nan" and a minus sign after the one taken above; asking
  // for a digit or point shuts them out, so "+-5" is a mismatch.
  if (start >= s.size() || !(std::isdigit(static_cast<unsigned char>(s[start])) || s[start] == '.'))
    return DISP_E_TYPEMISMATCH;
  double v = 0;
  const char* first = s.data() + start;
  const char* last = s.data() + s.size();
  const auto r = std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  // The whole text must be used up: "12abc" stops at 'a' and "0x10" at 'x', and both are refused.
  if (r.ec != std::errc() || r.ptr != last) return DISP_E_TYPEMISMATCH;
  *out = negative ? -v : v;
  return S_OK;
}

HRESULT TextToBool(BSTR text, bool* out) {
  std::string s;
  // The words are tried first and anything else must be a number: " TRUE " and "2" give true,
  // "0.0" gives false, and "yes" is a type mismatch.
  if (TrimmedAscii(text, &s)) {
    const std::u16string word(s.begin(), s.end());
    if (EqualNoCase(word, u"true")) {
      *out = true;
      return S_OK;
    }
    if (EqualNoCase(word, u"false")) {
      *out = false;
      return S_OK;
    }
  }
  double d = 0;
  const HRESULT hr = ParseNumber(text, &d);
  if (FAILED(hr)) return hr;
  *out = d != 0;
  return S_OK;
}

// The numeric value of a number-like VARIANT (VT_EMPTY is 0).
HRESULT AsDouble(const VARIANT& v, double* out) {
  switch (v.vt) {
    case VT_EMPTY:
      *out = 0;
      return S_OK;
    case VT_I4:
      *out = v.lVal;
      return S_OK;
    case VT_R4:
      *out = v.fltVal;
      return S_OK;
    case VT_R8:
      *out = v.dblVal;
      return S_OK;
    // True counts as -1, the value of VARIANT_TRUE, so it becomes -1 as a VT_I4 and not 1.
    case VT_BOOL:
      *out = v.boolVal ? -1.0 : 0.0;
      return S_OK;
    case VT_BSTR:
      return ParseNumber(v.bstrVal, out);
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

BSTR AllocAscii(const char* s, size_t n) {
  BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(n));
  if (!b) return nullptr;
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<OLECHAR>(static_cast<unsigned char>(s[i]));
  return b;
}

// Shortest-looking text with at most `digits` significant digits, 'E' for exponents.
BSTR FormatReal(double d, int digits) {
  char buf[64];
  // The digit limit hides the noise of binary fractions: 0.1f widened to double is about
  // 0.10000000149, which 7 digits bring back to "0.1". 1e20 comes out as "1e+20" and then becomes
  // "1E+20".
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, digits);
  size_t n = static_cast<size_t>(r.ptr - buf);
  for (size_t i = 0; i < n; ++i)
    if (buf[i] == 'e') buf[i] = 'E';
  return AllocAscii(buf, n);
}

HRESULT ToText(const VARIANT& v, BSTR* out) {
  char buf[32];
  switch (v.vt) {
    case VT_EMPTY:
      *out = SysAllocString(u"");
      break;
    case VT_I4: {
      const auto r = std::to_chars(buf, buf + sizeof buf, v.lVal);
      *out = AllocAscii(buf, static_cast<size_t>(r.ptr - buf));
      break;
    }
    case VT_R4:
      *out = FormatReal(v.fltVal, 7);
      break;
    case VT_R8:
      *out = FormatReal(v.dblVal, 15);
      break;
    case VT_BOOL:
      *out = SysAllocString(v.boolVal ? u"True" : u"False");
      break;
    case VT_BSTR:
      *out = SysAllocStringLen(v.bstrVal, SysStringLen(v.bstrVal));
      break;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  // An empty text is still a non-null BSTR, so null here means that the allocation failed.
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Computes the converted value into `result` without touching the source.
HRESULT Convert(const VARIANT& src, VARTYPE vt, VARIANT* result) {
  // The tag is set only once a conversion has succeeded, so on failure result stays VT_EMPTY and
  // owns nothing the caller would have to free.
  VariantInit(result);
  if (src.vt == VT_NULL) {
    if (vt != VT_NULL) return DISP_E_TYPEMISMATCH;
    result->vt = VT_NULL;
    return S_OK;
  }
  double d = 0;
  HRESULT hr = S_OK;
  switch (vt) {
    case VT_EMPTY:
      return S_OK;
    case VT_NULL:
      if (src.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
      result->vt = VT_NULL;
      return S_OK;
    case VT_I4: {
      if (FAILED(hr = AsDouble(src, &d))) return hr;
      // Fractions round half to even, as the automation conversions do.
      const double r = std::nearbyint(d);
      // The negated range also catches NaN, which fails both comparisons. Rounding comes first:
      // 2147483647.4 fits, but 2147483647.5 becomes 2147483648 and overflows; 2.5 gives 2 and 3.5
      // gives 4.
      if (!(r >= -2147483648.0 && r <= 2147483647.0)) return DISP_E_OVERFLOW;
      result->vt = VT_I4;
      result->lVal = static_cast<LONG>(r);
      return S_OK;
    }
    case VT_R4:
      if (FAILED(hr = AsDouble(src, &d))) return hr;
      // Infinities and NaN pass, since a float can hold them; a finite 1e39 is refused rather than
      // turned into infinity.
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      result->vt = VT_R4;
      result->fltVal = static_cast<float>(d);
      return S_OK;
    case VT_R8:
      if (FAILED(hr = AsDouble(src, &d))) return hr;
      result->vt = VT_R8;
      result->dblVal = d;
      return S_OK;
    case VT_BOOL: {
      bool b = false;
      if (src.vt == VT_BSTR) {
        if (FAILED(hr = TextToBool(src.bstrVal, &b))) return hr;
      } else {
        if (FAILED(hr = AsDouble(src, &d))) return hr;
        b = d != 0;
      }
      result->vt = VT_BOOL;
      result->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    case VT_BSTR: {
      BSTR text = nullptr;
      if (FAILED(hr = ToText(src, &text))) return hr;
      result->vt = VT_BSTR;
      result->bstrVal = text;
      return S_OK;
    }
    case VT_ERROR:
      if (src.vt != VT_ERROR) return DISP_E_TYPEMISMATCH;
      *result = src;
      return S_OK;
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
      IUnknown* p = src.punkVal;
      void* q = nullptr;
      if (p) {
        // Either way the result gets a reference of its own, from AddRef here or from
        // QueryInterface below. A null pointer stays null under the new tag.
        if (src.vt == vt) {
          p->AddRef();
          q = p;
        } else if (FAILED(hr = p->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &q))) {
          return hr;
        }
      }
      result->vt = vt;
      result->punkVal = static_cast<IUnknown*>(q);
      return S_OK;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
}

}  // namespace

void VariantInit(VARIANT* v) {
  if (!v) return;
  // Overwrites without releasing, so a VARIANT that already owns something must go through
  // VariantClear.
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  switch (v->vt) {
    case VT_BSTR:
      SysFreeString(v->bstrVal);
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (v->punkVal) v->punkVal->Release();
      break;
    default:
      break;
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  VARIANT copy = *src;
  switch (src->vt) {
    case VT_BSTR:
      if (src->bstrVal) {
        // Copied by byte length, so embedded nulls and an odd last byte survive.
        copy.bstrVal =
            SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal), SysStringByteLen(src->bstrVal));
        if (!copy.bstrVal) {
          VariantClear(dest);
          return E_OUTOFMEMORY;
        }
      }
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (copy.punkVal) copy.punkVal->AddRef();
      break;
    default:
      break;
  }
  // Cleared only once the copy is complete, because releasing dest's old object may also free the
  // memory src lives in.
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if (!IsSupported(vt) || !IsSupported(src->vt)) return DISP_E_BADVARTYPE;
  VARIANT result;
  VariantInit(&result);
  if (src->vt == vt) {
    const HRESULT hr = VariantCopy(&result, src);
    if (FAILED(hr)) return hr;
  } else {
    const HRESULT hr = Convert(*src, vt, &result);
    if (FAILED(hr)) return hr;
  }
  VariantClear(dest);  // dest may be src: the result no longer refers to it
  *dest = result;
  return S_OK;
}
