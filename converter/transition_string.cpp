/*
 * Turns a transition's text into what an image transform needs: a name, parameter texts, a class
 * identifier and typed values. SplitDxTransitionString takes the raw text apart; the name it finds
 * suits ForceUpdateModeOfName and TransformClassOfName, and a parameter's text suits
 * TransformParamValue, where the number tests choose the type. The functions share no mutable
 * state of their own.
 */
#include "converter/transition_string.h"

#include <new>

#include "core/props/prop_value.h"
#include "core/props/props_text.h"
#include "core/props/props_typed.h"
#include "platform/com/prog_id.h"
#include "device_stand_ins/dxtrans/dxtrans.h"
#include "platform/text/case_fold.h"

namespace {

bool IsDecimal(OLECHAR c) { return c >= u'0' && c <= u'9'; }
bool IsHex(OLECHAR c) { return IsDecimal(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// The attributes of a name=value text, in order.
void ReadItems(const OLECHAR* begin, const OLECHAR* end, DxTransitionParams* out) {
  // The parser fills a temporary node and the loop copies its attributes out, so the items outlive
  // the node.
  XMLParse::XMLNodePtr node;
  if (FAILED(XMLParse::CreatePropsNode(&node, u"param", nullptr, nullptr)) || !node) throw std::bad_alloc();
  XMLParse::XMLNodeImpl* param = node.get();
  XMLParse::ParsePropsString(param, begin, end, false, 1, false);
  const int32_t count = XMLParse::NodeAttrGetNames(param, nullptr);
  for (int32_t i = 0; i < count; ++i) {
    ScopedBstr name, value;
    XMLParse::NodeAttrNameAt(param, i, name.Put());
    XMLParse::NodeAttrValueAt(param, i, value.Put());
    std::u16string n = name ? std::u16string(name.Get()) : std::u16string();
    std::u16string v = value ? std::u16string(value.Get()) : std::u16string();
    out->items.emplace_back(std::move(n), std::move(v));
  }
}

// The first match wins. The pointer leads into p.items and holds only until that vector changes.
const std::u16string* ItemNamed(const DxTransitionParams& p, std::u16string_view name) {
  for (const auto& [n, v] : p.items)
    if (EqualNoCase(std::u16string_view(n), name)) return &v;
  return nullptr;
}

}  // namespace

bool IsHexNumberText(const OLECHAR* text) {
  if (!text || text[0] != u'0' || text[1] != u'x') return false;
  for (const OLECHAR* p = text + 2; *p; ++p)
    if (!IsHex(*p) && *p != u'x') return false;
  return true;
}

bool IsAllDigits(const OLECHAR* text) {
  if (!text || !text[0]) return false;
  for (const OLECHAR* p = text; *p; ++p)
    if (!IsDecimal(*p)) return false;
  return true;
}

bool IsNumberText(const OLECHAR* text) {
  if (!text || !text[0]) return false;
  for (const OLECHAR* p = text; *p; ++p)
    if (!IsDecimal(*p) && *p != u'.') return false;
  return true;
}

DxTransitionParams SplitDxTransitionString(const OLECHAR* text) {
  DxTransitionParams out;
  if (!text) return out;
  // The parenthesis is looked for before the equals sign: Name(a=1) holds both, and read as a
  // plain list it would lose its name. A parenthesis at the very start gives an empty name with
  // hasName true.
  if (const OLECHAR* open = XMLParse::FindCharOutsideQuotes(text, u'(')) {
    out.hasName = true;
    out.name.assign(text, open);
    const OLECHAR* close = XMLParse::FindCharOutsideQuotes(open + 1, u')');
    ReadItems(open + 1, close, &out);
    return out;
  }
  if (std::u16string_view(text).find(u'=') != std::u16string_view::npos) {
    ReadItems(text, nullptr, &out);
    // dxname has precedence over clsid wherever the two stand in the list, and both stay among the
    // items.
    const std::u16string* name = ItemNamed(out, u"dxname");
    if (!name) name = ItemNamed(out, u"clsid");
    if (name) {
      out.hasName = true;
      out.name = *name;
    }
    return out;
  }
  out.hasName = true;
  out.name = text;
  return out;
}

int32_t ForceUpdateModeOfName(std::u16string_view name) {
  static constexpr std::u16string_view kEveryFrame[] = {u"barn",  u"blinds", u"inset",   u"gradientwipe", u"radialwipe",
                                                        u"slide", u"spiral", u"stretch", u"zigzag"};
  static constexpr std::u16string_view kRepeated[] = {u"pixelate", u"randombars", u"strips"};
  for (std::u16string_view n : kEveryFrame)
    if (EqualNoCase(name, n)) return 2;
  for (std::u16string_view n : kRepeated)
    if (EqualNoCase(name, n)) return 1;
  return 0;
}

HRESULT TransformClassOfName(const std::u16string& name, CLSID* clsid) {
  *clsid = GUID_NULL;
  // A dot marks a full ProgID and a brace a class identifier in registry form; a prefix would
  // spoil either.
  const bool asIs = name.find(u'.') != std::u16string::npos || name.find(u'{') != std::u16string::npos;
  const std::u16string text = asIs ? name : std::u16string(kTransformProgIdPrefix) + name;
  if (SUCCEEDED(CLSIDFromProgID(text.c_str(), clsid))) return S_OK;
  if (SUCCEEDED(CLSIDFromString(text.c_str(), clsid))) return S_OK;
  *clsid = GUID_NULL;
  return E_INVALIDARG;
}

HRESULT TransformParamValue(const OLECHAR* text, VARIANT* value) {
  VariantInit(value);
  if (IsHexNumberText(text) || IsAllDigits(text)) {
    PropValue v = PropValueFromText(text);
    value->vt = VT_I4;
    value->lVal = PropValueAsInt(v);
    return S_OK;
  }
  // Digits alone pass this test too, so the integer case has to come first: 12 becomes a VT_I4 and
  // 1.5 a VT_R8. A sign is no digit, so -3 goes on as text.
  if (IsNumberText(text)) {
    PropValue v = PropValueFromText(text);
    value->vt = VT_R8;
    value->dblVal = PropValueAsDouble(v);
    return S_OK;
  }
  // The caller owns this string and frees it with VariantClear. If the allocation fails, the value
  // stays VT_EMPTY.
  BSTR copy = SysAllocString(text ? text : u"");
  if (!copy) return E_OUTOFMEMORY;
  value->vt = VT_BSTR;
  value->bstrVal = copy;
  return S_OK;
}
