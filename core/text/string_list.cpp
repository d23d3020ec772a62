/*
 * Splits texts into lists of BSTRs or integers, joins BSTRs again, and keeps a null-terminated
 * array of names. The splitters and integer readers add to the list they are given without
 * clearing it, so earlier items stay. BstrList and StringList own their items: each stores its own
 * copy and frees it when cleared or destroyed.
 */
#include "core/text/string_list.h"

#include <algorithm>
#include <string>

#include "platform/base/hr_exception.h"
#include "platform/text/integer_parse.h"
#include "platform/text/wide_string.h"

namespace {

bool IsTokenSeparator(OLECHAR c) {
  return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t' || c == u';' || c == u',';
}

template <class IsSeparator>
void SplitRuns(const OLECHAR* text, BstrList& list, IsSeparator isSeparator) {
  const OLECHAR* p = text;
  while (*p) {
    // A separator at the start makes this first run empty, and it is still stored. ";a,,b;" split
    // as tokens gives "", "a" and "b".
    const OLECHAR* start = p;
    while (*p && !isSeparator(*p)) ++p;
    list.Append(start, static_cast<size_t>(p - start));
    while (*p && isSeparator(*p)) ++p;
  }
}

}  // namespace

void BstrList::Append(const OLECHAR* text, size_t len) {
  ScopedBstr item;
  // Null text stores a null item, while non-null text with len 0 stores an empty BSTR.
  if (text) {
    if (len > 0x3FFFFFFF) ThrowHr(E_OUTOFMEMORY);
    item.Reset(ThrowIfNull(SysAllocStringLen(text, static_cast<UINT>(len))));
  }
  try {
    // item keeps ownership until the list holds the pointer; Detach comes only after push_back has
    // succeeded, so a throw does not lose the copy.
    m_items.push_back(item.Get());
  } catch (...) {
    ThrowHr(E_OUTOFMEMORY);
  }
  item.Detach();
}

void BstrList::Clear() {
  for (BSTR s : m_items) SysFreeString(s);
  m_items.clear();
}

HRESULT SplitTokenList(const OLECHAR* text, BstrList& list) {
  if (!text || !*text) return E_INVALIDARG;
  SplitRuns(text, list, IsTokenSeparator);
  return S_OK;
}

HRESULT SplitByChar(const OLECHAR* text, BstrList& list, OLECHAR separator) {
  if (!text || !*text) return E_INVALIDARG;
  SplitRuns(text, list, [separator](OLECHAR c) { return c == separator; });
  return S_OK;
}

HRESULT SplitByString(const OLECHAR* text, BstrList& list, const OLECHAR* separator) {
  // An empty separator would never move the walk forward.
  if (!text || !separator || !*separator) return E_INVALIDARG;
  const size_t sepLen = WideLength(separator);
  const OLECHAR* p = text;
  while (*p) {
    const OLECHAR* next = WideFind(p, separator);
    const OLECHAR* end = next ? next : p + WideLength(p);
    // Here every separator counts: "a;;b;" split by ";" gives "a", a null item and "b".
    if (end == p) {
      list.Append(nullptr, 0);
    } else {
      list.Append(p, static_cast<size_t>(end - p));
    }
    if (!next) break;
    p = next + sepLen;
  }
  // Count includes items that were in the list before the call.
  return list.Count() == 0 ? S_FALSE : S_OK;
}

HRESULT JoinBstrList(const BstrList& list, BSTR* out, const OLECHAR* separator) {
  if (!out) return E_POINTER;
  if (list.Count() == 0) return E_INVALIDARG;
  std::u16string joined;
  const size_t sepLen = WideLength(separator);
  for (size_t i = 0; i < list.Count(); ++i) {
    if (i > 0) joined.append(separator, sepLen);
    // SysStringLen gives 0 for a null item and counts zeros inside a text, so those are kept.
    joined.append(list[i], SysStringLen(list[i]));
  }
  // out is written only after this check and the allocation, so a throw leaves it as it was. The
  // caller then owns the BSTR.
  if (joined.size() > 0x3FFFFFFF) ThrowHr(E_OUTOFMEMORY);
  *out = ThrowIfNull(SysAllocStringLen(joined.data(), static_cast<UINT>(joined.size())));
  return S_OK;
}

HRESULT ParseIntList(const OLECHAR* text, IntList& list) {
  return ParseIntListWithBase(text, list, IntListBase::Detect);
}

HRESULT ParseIntListWithBase(const OLECHAR* text, IntList& list, IntListBase base) {
  if (!text || !*text) return E_INVALIDARG;
  const OLECHAR* p = text;
  while (*p) {
    // Radix 0 leaves the base to ParseInt32.
    int radix = 0;
    if (base == IntListBase::HexOrDecimal) {
      const OLECHAR* digits = p;
      while (IsAsciiSpace(*digits)) ++digits;
      if (*digits == u'-' || *digits == u'+') ++digits;
      // "0x" needs a hexadecimal digit behind it to count as a prefix. The tests run left to
      // right, so none reads past the terminating zero. "0x1F" is read with radix 16, "010" with
      // radix 10.
      const bool hex = digits[0] == u'0' && (digits[1] == u'x' || digits[1] == u'X') && HexDigitValue(digits[2]) >= 0;
      radix = hex ? 16 : 10;
    }
    const OLECHAR* end = nullptr;
    const int32_t value = ParseInt32(p, &end, radix);
    if (end == p && *p == u'-') {
      // A "-" that starts no number: nothing to read here, move past it.
      ++p;
    } else {
      // Text that starts with no number also lands here, once, with end == p; the skip below then
      // moves on to the next digit or "-".
      list.push_back(value);
      p = end;
    }
    while (*p && !(*p >= u'0' && *p <= u'9') && *p != u'-') ++p;
  }
  return S_OK;
}

StringList::~StringList() { StringListDestroy(*this); }

int32_t StringListAdd(StringList& list, const OLECHAR* text, int32_t length) {
  if (!text) return -1;
  size_t n = 0;
  const size_t limit = length < 0 ? SIZE_MAX : static_cast<size_t>(length);
  while (n < limit && text[n]) ++n;
  OLECHAR* copy = new OLECHAR[n + 1];
  std::copy(text, text + n, copy);
  copy[n] = 0;
  // After StringListDestroy even the null entry is gone, and the insert below needs it.
  if (list.m_entries.empty()) list.m_entries.push_back(nullptr);
  try {
    // Inserting may move the array, so a pointer from Names() must be fetched again; the texts
    // themselves stay where they are.
    list.m_entries.insert(list.m_entries.end() - 1, copy);
  } catch (...) {
    delete[] copy;
    throw;
  }
  // The size includes the null entry: the first name makes it 2 and gets index 0.
  return static_cast<int32_t>(list.m_entries.size() - 2);
}

void StringListClear(StringList& list) {
  for (OLECHAR* s : list.m_entries) delete[] s;
  list.m_entries.clear();
  list.m_entries.push_back(nullptr);
}

void StringListDestroy(StringList& list) {
  for (OLECHAR* s : list.m_entries) delete[] s;
  list.m_entries.clear();
  // Also drops the capacity. StringListAdd can fill the list again afterwards.
  list.m_entries.shrink_to_fit();
}
