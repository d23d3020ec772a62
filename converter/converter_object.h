#pragma once
// The frame converter object: per named line a conversion state and a
// transition state, created on first use and dropped by the resets. Names
// that differ only in letter case name one line; a null name is "".
// Includes inside converter/ run one way, from this object down to the
// lines: a line that needs its converter again (the core module's
// asynchronous call) is handed the converter's IZTTransition.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "converter/converter_interfaces.h"
#include "converter/converter_line.h"
#include "converter/transition_line.h"
#include "core/media/core_module_interfaces.h"
#include "core/threads/rw_lock.h"
#include "platform/com/object_base.h"

// Line name to line object under a reader/writer lock. The hash finds
// candidates; a case-insensitive comparison of the names confirms.
class ConverterLineMap {
 public:
  ConverterLineMap();
  ~ConverterLineMap();
  ConverterLineMap(const ConverterLineMap&) = delete;
  ConverterLineMap& operator=(const ConverterLineMap&) = delete;

  // The named object with a new reference, or null.
  ComPtr<IUnknown> Find(const OLECHAR* name);
  // false when the name is present or the map cannot grow.
  bool Add(const OLECHAR* name, IUnknown* object);
  // Null or empty name: every line (the old count); else 1 or 0.
  int32_t Remove(const OLECHAR* name);
  // The named line only (null: the line ""); 1 or 0.
  int32_t RemoveOne(const OLECHAR* name);
  int32_t Count();

  CRWSynchroLiteRW m_lock;

 private:
  int32_t IndexOf(const std::u16string& name) const;

  std::vector<std::u16string> m_names;
  std::vector<ComPtr<IUnknown>> m_objects;
  std::multimap<uint64_t, int32_t> m_index;
};

// A line's transition state.
using KTransitionLine = KTransition;

class CCoZTConverter : public ComObjectRoot, public IZTConverter, public IZTTransition {
 public:
  using Interfaces = InterfaceMap<IZTConverter, IZTTransition>;

  CCoZTConverter() = default;

  // The free-threaded marshaler over the controlling unknown (the outer
  // object's when aggregated); dropped first on destruction.
  HRESULT FinalConstruct();
  void FinalRelease();
  // IMarshal, answered by the marshaler.
  HRESULT QueryExtraInterface(REFIID riid, void** ppv);

  HRESULT ConverterFrameConvert(BSTR line, IZTFrame* in, K_AV_PROPS* propsOut, IZTFrame** out, int32_t* rest,
                                BSTR propsList) override;
  HRESULT ConverterReset(BSTR line) override;
  HRESULT TransitionMake(BSTR line, IZTFrame* from, IZTFrame* to, double pos, IZTFrame** out, BSTR transition,
                         BSTR propsList) override;
  HRESULT TransitionReset(BSTR line) override;

  // The line's conversion state (created on first use) with a reference, or null.
  ComPtr<KConverterRC_AV> FindOrCreateConverterLine(const OLECHAR* name);
  ComPtr<KTransitionLine> FindOrCreateTransitionLine(const OLECHAR* name);
  // Both states of one line, the empty name included (the "reset" key).
  void ResetOneLine(const OLECHAR* line);
  ConverterLineMap& ConversionLines() { return m_conversionLines; }
  ConverterLineMap& TransitionLines() { return m_transitionLines; }

 private:
  // TransitionMake inside the exception barrier: the line's state does the
  // work, this object is the one the core module calls back.
  HRESULT TransitionMakeOnLine(BSTR line, IZTFrame* from, IZTFrame* to, double pos, IZTFrame** out, BSTR transition,
                               BSTR propsList);

  ConverterLineMap m_conversionLines;
  ConverterLineMap m_transitionLines;
  IUnknown* m_marshaler = nullptr;
};

// A new converter with a reference count of 0 as its IUnknown; E_POINTER for a null out.
HRESULT CreateConverterObject(IUnknown** out);
// A converter aggregated into outer: *out is its non-delegating inner
// unknown with a count of 0. E_POINTER for a null out, E_INVALIDARG without outer.
HRESULT CreateAggregatedConverterObject(IUnknown* outer, IUnknown** out);
