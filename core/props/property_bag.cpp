#include "core/props/property_bag.h"

#include "platform/text/wide_string.h"

namespace {

// Growth to this many pairs or more is refused.
constexpr int kMaxCapacity = 1 << 27;

}  // namespace

HRESULT CCoPropertyBag::CreateInstance(CCoPropertyBag** out) {
  if (!out) return E_POINTER;
  ComObject<CCoPropertyBag>* p = nullptr;
  const HRESULT hr = ComObject<CCoPropertyBag>::CreateInstance(&p);
  *out = p;
  return hr;
}

CCoPropertyBag::~CCoPropertyBag() {
  for (int i = 0; i < m_count; ++i) {
    SysFreeString(m_names[i]);
    VariantClear(&m_values[i]);
  }
}

int CCoPropertyBag::IndexOf(LPCOLESTR name) const {
  for (int i = 0; i < m_count; ++i)
    if (WideEqual(m_names[i], name)) return i;
  return -1;
}

void CCoPropertyBag::RemoveAt(int index) {
  SysFreeString(m_names[index]);
  VariantClear(&m_values[index]);
  for (int i = index + 1; i < m_count; ++i) {
    m_names[i - 1] = m_names[i];
    m_values[i - 1] = m_values[i];
  }
  --m_count;
}

HRESULT CCoPropertyBag::Read(LPCOLESTR propName, VARIANT* value, IErrorLog*) {
  if (!propName || !value) return E_POINTER;
  return HResultBarrier([&]() -> HRESULT {
    CriticalSectionLock lock(ObjectCriticalSection());
    const int i = IndexOf(propName);
    if (i < 0) return E_INVALIDARG;
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantCopy(&copy, &m_values[i]))) ThrowHr(E_OUTOFMEMORY);
    const VARTYPE wanted = value->vt;
    if (wanted != VT_EMPTY && wanted != copy.vt) {
      if (FAILED(VariantChangeType(&copy, &copy, 0, wanted))) {
        VariantClear(&copy);
        return E_FAIL;
      }
    }
    // The caller's VARIANT only names the wanted type; it owns nothing to free.
    *value = copy;
    return S_OK;
  });
}

HRESULT CCoPropertyBag::Write(LPCOLESTR propName, VARIANT* value) {
  if (!propName || !value) return E_POINTER;
  return HResultBarrier([&]() -> HRESULT {
    CriticalSectionLock lock(ObjectCriticalSection());
    // Copies and room come first, so a failed write leaves the earlier value in place.
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantCopy(&copy, value))) ThrowHr(E_OUTOFMEMORY);
    ScopedBstr name(SysAllocString(propName));
    if (!name) {
      VariantClear(&copy);
      ThrowHr(E_OUTOFMEMORY);
    }
    const int present = IndexOf(propName);
    if (present < 0 && m_count == m_capacity) {
      const int grown = m_capacity ? m_capacity * 2 : 1;
      bool ok = grown < kMaxCapacity;
      if (ok) {
        try {
          m_names.resize(grown);
          m_values.resize(grown);
        } catch (const std::bad_alloc&) {
          ok = false;
        }
      }
      if (!ok) {
        VariantClear(&copy);
        return E_FAIL;
      }
      m_capacity = grown;
    }
    // Rewriting a name moves it to the end of the order.
    if (present >= 0) RemoveAt(present);
    m_names[m_count] = name.Detach();
    m_values[m_count] = copy;
    ++m_count;
    m_modified = true;
    return S_OK;
  });
}

const OLECHAR* CCoPropertyBag::GetObjectName() { return u"CCoPropertyBag"; }

HRESULT CCoPropertyBag::AddError(LPCOLESTR, EXCEPINFO*) { return S_OK; }

std::vector<std::u16string> CCoPropertyBag::Names() {
  CriticalSectionLock lock(ObjectCriticalSection());
  std::vector<std::u16string> names;
  for (int i = 0; i < m_count; ++i) names.emplace_back(m_names[i], SysStringLen(m_names[i]));
  return names;
}
