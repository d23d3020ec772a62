#include "converter/converter_object.h"

#include <cmath>
#include <new>

#include "converter/frame_convert_entry.h"
#include "core/media/core_module_client.h"
#include "platform/com/aggregation.h"
#include "platform/com/free_threaded_marshaler.h"
#include "core/props/name_hash.h"
#include "core/props/props_node.h"
#include "core/props/props_text.h"
#include "core/props/props_typed.h"
#include "platform/text/case_fold.h"

namespace {

std::u16string LineName(const OLECHAR* name) { return name ? std::u16string(name) : std::u16string(); }

// The bucket of a name is the hash of its folded copy, so names that compare
// equal without case (surrogate pairs folded as one character) share it.
uint64_t LineHash(const std::u16string& name) { return NameBucket64(FoldCopy(name).c_str(), false); }

constexpr int32_t kCreateRounds = 32;

// The converter names itself to the core module for the length of a call,
// so that the module's asynchronous picture work can call it back.
class AsyncNaming {
 public:
  AsyncNaming(IZTConverter* self, bool async) {
    IKFrameService* service = async ? GetCoreServiceObject() : nullptr;
    if (service && SUCCEEDED(service->QueryInterface(IID_IKCoreAsyncCallers, m_callers.PutVoid())) && m_callers)
      m_callers->AsyncCallerSwap(self, m_previous.Put());
  }
  ~AsyncNaming() {
    if (m_callers) m_callers->AsyncCallerSwap(m_previous.Get(), nullptr);
  }
  AsyncNaming(const AsyncNaming&) = delete;
  AsyncNaming& operator=(const AsyncNaming&) = delete;

 private:
  ComPtr<IKCoreAsyncCallers> m_callers;
  ComPtr<IUnknown> m_previous;
};

// A speed that times can be divided by: 0 (not scaled) or a magnitude in [0.001, 1000].
bool IsUsableSpeed(double rate) {
  if (!std::isfinite(rate)) return false;
  const double a = std::fabs(rate);
  return a == 0 || (a >= 0.001 && a <= 1000.0);
}

template <class Line>
ComPtr<Line> FindOrCreate(ConverterLineMap& map, const OLECHAR* name, HRESULT (*create)(Line**)) {
  for (int32_t round = 0; round < kCreateRounds; ++round) {
    if (ComPtr<IUnknown> found = map.Find(name); found.Get()) return ComPtr<Line>(static_cast<Line*>(found.Get()));
    // A line the map did not take is released after the lock is given back.
    ComPtr<Line> line;
    bool added = false;
    {
      RWLockGuard guard(map.m_lock, true);
      Line* raw = nullptr;
      if (SUCCEEDED(create(&raw)) && raw) {
        line = ComPtr<Line>::Attach(raw);
        added = map.Add(name, static_cast<IUnknown*>(raw));
      }
    }
    if (added) return line;
  }
  return ComPtr<Line>();
}

HRESULT CreateTransitionLine(KTransitionLine** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) KTransitionLine();
  if (!*out) return E_OUTOFMEMORY;
  (*out)->AddRef();
  return S_OK;
}

}  // namespace

ConverterLineMap::ConverterLineMap() : m_lock(1024, false) {}
ConverterLineMap::~ConverterLineMap() { Remove(nullptr); }

int32_t ConverterLineMap::IndexOf(const std::u16string& name) const {
  auto [it, end] = m_index.equal_range(LineHash(name));
  for (; it != end; ++it)
    if (EqualNoCase(std::u16string_view(name), std::u16string_view(m_names[static_cast<size_t>(it->second)])))
      return it->second;
  return -1;
}

ComPtr<IUnknown> ConverterLineMap::Find(const OLECHAR* name) {
  const std::u16string key = LineName(name);
  RWLockGuard guard(m_lock, false);
  const int32_t i = IndexOf(key);
  return i >= 0 ? m_objects[static_cast<size_t>(i)] : ComPtr<IUnknown>();
}

bool ConverterLineMap::Add(const OLECHAR* name, IUnknown* object) {
  const std::u16string key = LineName(name);
  if (!object || IndexOf(key) >= 0) return false;
  try {
    m_names.push_back(key);
    m_objects.emplace_back(object);
    m_index.emplace(LineHash(key), static_cast<int32_t>(m_names.size() - 1));
  } catch (const std::bad_alloc&) {
    if (m_objects.size() > m_index.size()) m_objects.pop_back();
    if (m_names.size() > m_objects.size()) m_names.pop_back();
    return false;
  }
  return true;
}

int32_t ConverterLineMap::RemoveOne(const OLECHAR* name) {
  // Released outside the lock: a line's teardown stops its lane threads.
  ComPtr<IUnknown> gone;
  const std::u16string key = LineName(name);
  RWLockGuard guard(m_lock, true);
  const int32_t i = IndexOf(key);
  if (i < 0) return 0;
  // The index without the entry is made first: when that runs out of
  // memory the map is still whole.
  std::multimap<uint64_t, int32_t> index;
  for (const auto& [hash, at] : m_index)
    if (at != i) index.emplace_hint(index.end(), hash, at > i ? at - 1 : at);
  gone = std::move(m_objects[static_cast<size_t>(i)]);
  m_objects.erase(m_objects.begin() + i);
  m_names.erase(m_names.begin() + i);
  m_index.swap(index);
  return 1;
}

int32_t ConverterLineMap::Remove(const OLECHAR* name) {
  if (name && name[0]) return RemoveOne(name);
  std::vector<ComPtr<IUnknown>> gone;
  RWLockGuard guard(m_lock, true);
  const int32_t removed = static_cast<int32_t>(m_objects.size());
  gone.swap(m_objects);
  m_names.clear();
  m_index.clear();
  return removed;
}

int32_t ConverterLineMap::Count() {
  RWLockGuard guard(m_lock, false);
  return static_cast<int32_t>(m_objects.size());
}

ComPtr<KConverterRC_AV> CCoZTConverter::FindOrCreateConverterLine(const OLECHAR* name) {
  return FindOrCreate<KConverterRC_AV>(m_conversionLines, name, &CreateConverterLine);
}

ComPtr<KTransitionLine> CCoZTConverter::FindOrCreateTransitionLine(const OLECHAR* name) {
  return FindOrCreate<KTransitionLine>(m_transitionLines, name, &CreateTransitionLine);
}

HRESULT CCoZTConverter::ConverterFrameConvert(BSTR line, IZTFrame* in, K_AV_PROPS* propsOut, IZTFrame** out,
                                              int32_t* rest, BSTR propsList) {
  return HResultBarrier([&]() -> HRESULT {
    XMLParse::XMLNodePtr node;
    HRESULT hr = XMLParse::CreatePropsNode(&node, u"props", nullptr, nullptr);
    if (FAILED(hr)) return hr;
    if (!node) return E_OUTOFMEMORY;
    XMLParse::XMLNodeImpl* props = node.get();
    // The core module's call back for a line's asynchronous conversion
    // names itself with the marker of the asynchronous calls: a given-frame
    // call that writes the line's own picture.
    const bool lineRoad = out && *out && rest && propsList && EqualNoCase(propsList, u"_async_call_");
    if (propsList && !lineRoad) XMLParse::ParsePropsString(props, propsList, nullptr, false, 1, false);
    // "rate" is checked before anything changes: it becomes 64-bit times.
    const double rate = XMLParse::PropsGetDouble(props, u"rate", 1.0);
    if (!IsUsableSpeed(rate)) return E_INVALIDARG;
    // "reset" drops only the line it names (the empty name included).
    if (XMLParse::PropsGetBool(props, u"reset", false)) ResetOneLine(line);
    ComPtr<KConverterRC_AV> state = FindOrCreateConverterLine(line);
    if (!state.Get()) return E_OUTOFMEMORY;
    AsyncNaming naming(this, XMLParse::PropsGetBool(props, u"async", false));
    return ConverterLineConvert(*state.Get(), in, propsOut, out, rest, rate, props, line, lineRoad);
  });
}

void CCoZTConverter::ResetOneLine(const OLECHAR* line) {
  const OLECHAR* name = line ? line : u"";
  m_conversionLines.RemoveOne(name);
  m_transitionLines.RemoveOne(name);
}

HRESULT CCoZTConverter::ConverterReset(BSTR line) {
  m_conversionLines.Remove(line);
  m_transitionLines.Remove(line);
  return S_OK;
}

HRESULT CCoZTConverter::TransitionMake(BSTR line, IZTFrame* from, IZTFrame* to, double pos, IZTFrame** out,
                                       BSTR transition, BSTR propsList) {
  return HResultBarrier(
      [&]() -> HRESULT { return TransitionMakeOnLine(line, from, to, pos, out, transition, propsList); });
}

HRESULT CCoZTConverter::TransitionMakeOnLine(BSTR line, IZTFrame* from, IZTFrame* to, double pos, IZTFrame** out,
                                             BSTR transition, BSTR propsList) {
  ComPtr<KTransition> state = FindOrCreateTransitionLine(line);
  if (!state) return E_OUTOFMEMORY;
  if (out && *out && propsList && EqualNoCase(propsList, u"_async_call_"))
    return state->TransitionAsyncCall(from, to, pos, *out, transition);
  XMLParse::XMLNodePtr node;
  HRESULT hr = XMLParse::CreatePropsNode(&node, u"props", nullptr, nullptr);
  if (FAILED(hr)) return hr;
  if (!node) return E_OUTOFMEMORY;
  if (propsList && propsList[0]) XMLParse::ParsePropsString(node.get(), propsList, nullptr, false, 1, false);
  // The line leaves the map; this call still works on the state it holds.
  if (XMLParse::PropsGetBool(node.get(), u"reset", false) || !(pos > 0.0)) TransitionReset(line);
  return state->MakeTransition(from, to, pos, out, transition, node.get(), line, static_cast<IZTTransition*>(this));
}

HRESULT CCoZTConverter::TransitionReset(BSTR line) {
  m_transitionLines.Remove(line);
  return S_OK;
}

HRESULT CCoZTConverter::FinalConstruct() {
  return CoCreateFreeThreadedMarshaler(GetControllingUnknown(), &m_marshaler);
}

void CCoZTConverter::FinalRelease() {
  if (IUnknown* m = m_marshaler) {
    m_marshaler = nullptr;
    m->Release();
  }
}

HRESULT CCoZTConverter::QueryExtraInterface(REFIID riid, void** ppv) {
  if (riid == IID_IMarshal && m_marshaler) return m_marshaler->QueryInterface(riid, ppv);
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT CreateAggregatedConverterObject(IUnknown* outer, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComAggObject<CCoZTConverter>* p = nullptr;
  const HRESULT hr = ComAggObject<CCoZTConverter>::CreateInstance(outer, &p);
  if (FAILED(hr)) return hr;
  *out = p;
  return S_OK;
}

HRESULT CreateConverterObject(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComObject<CCoZTConverter>* p = nullptr;
  const HRESULT hr = ComObject<CCoZTConverter>::CreateInstance(&p);
  if (FAILED(hr)) return hr;
  *out = static_cast<IZTConverter*>(p);
  return S_OK;
}
