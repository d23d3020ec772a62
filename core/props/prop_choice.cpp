#include "core/props/prop_choice.h"

#include "core/props/prop_value.h"
#include "core/props/props_typed.h"
#include "platform/text/integer_parse.h"

void PropValueGetInt(PropValue& value, int32_t* out) {
  const int32_t v = PropValueAsInt(value);
  if (out) *out = v;
}

void PropValueGetDouble(PropValue& value, double* out) {
  const double v = PropValueAsDouble(value);
  if (out) *out = v;
}

bool PropsFindChoice(XMLParse::XMLNodeImpl* node, const OLECHAR* key, const OLECHAR* const* choices, int32_t* index) {
  if (!node || !key || !choices) return false;
  bool found = false;
  const int32_t at = XMLParse::PropsGetChoiceIndex(node, key, choices, &found);
  if (!found || at < 0) return false;
  if (index) *index = at;
  return true;
}

std::pair<int32_t, int32_t> ParseAspectPair(const OLECHAR* text, std::pair<int32_t, int32_t> def) {
  if (!text) return def;
  bool digit = false;
  for (const OLECHAR* p = text; *p; ++p) digit = digit || (*p >= u'0' && *p <= u'9');
  if (!digit) return def;
  const OLECHAR* end = nullptr;
  const int32_t x = ParseInt32(text, &end, 0);
  if (!end) end = text;
  // The separator is one character; at the end of the text there is none to skip.
  const OLECHAR* second = *end ? end + 1 : end;
  const int32_t y = ParseInt32(second, nullptr, 0);
  return {x, y};
}
