#pragma once
// Transition strings that name an image transform: the grammar (a name with
// parameters in parentheses, a name=value list naming the transform by
// "dxname" or "clsid", or a bare name), the class identifier a name gives,
// the force-update mode of the built-in names, and how a parameter's text
// becomes the value handed to the transform.
#include <string>
#include <vector>

#include "core/props/props_node.h"
#include "platform/com/variant.h"

// "0x" followed only by hexadecimal digits and x; decimal digits only;
// decimal digits and "." only. All false for null or empty text.
bool IsHexNumberText(const OLECHAR* text);
bool IsAllDigits(const OLECHAR* text);
bool IsNumberText(const OLECHAR* text);

struct DxTransitionParams {
  bool hasName = false;  // false: a name=value list with neither "dxname" nor "clsid"
  std::u16string name;   // untrimmed
  // The parameters in their order, as texts.
  std::vector<std::pair<std::u16string, std::u16string>> items;
};
// Splits the string (null: no name, no parameters). Throws std::bad_alloc.
DxTransitionParams SplitDxTransitionString(const OLECHAR* text);

// 2 for the names primed before every frame, 1 for those primed before a
// repeated position, else 0 (names compared without regard to case).
int32_t ForceUpdateModeOfName(std::u16string_view name);

// The ProgID (the name with the built-in prefix when it has neither "." nor
// "{"), then the registry form of the same text; E_INVALIDARG when neither
// gives a class.
HRESULT TransformClassOfName(const std::u16string& name, CLSID* clsid);

// VT_I4 for hexadecimal or decimal digits (a leading 0 reads as octal),
// VT_R8 for digits with a point, else VT_BSTR of the text. E_OUTOFMEMORY.
HRESULT TransformParamValue(const OLECHAR* text, VARIANT* value);
