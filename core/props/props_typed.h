#pragma once
// Typed access to settings by path ("video::name", "file::info::kbps_avg")
// relative to a node: getters with a default and a found flag, steppers
// that add to a counter in place, and setters that find or create the
// target and store a typed value or a text.
//
// Conversions write into the record even when the caller only reads, so
// every getter converts and copies its result out under the attribute lock
// of the node that holds the record; two readers never convert one record
// at once.
#include "core/props/props_node.h"
#include "platform/win.h"

namespace XMLParse {

// Getters: the attribute's value, or the default when it is absent;
// *found (when given) says which.
int32_t PropsGetInt(XMLNodeImpl* node, const OLECHAR* path, int32_t def = 0, bool* found = nullptr);
bool PropsGetBool(XMLNodeImpl* node, const OLECHAR* path, bool def = false, bool* found = nullptr);
double PropsGetDouble(XMLNodeImpl* node, const OLECHAR* path, double def = 0.0, bool* found = nullptr);
// The record's own text (printed first when stale), not a copy, or def. The
// pointer stays valid only until the record is changed or converted:
// callers that share the tree with other threads use PropsGetText.
const OLECHAR* PropsGetTextRef(XMLNodeImpl* node, const OLECHAR* path, const OLECHAR* def = nullptr,
                               bool* found = nullptr);
// *out receives a new copy of the text (null for a null text), or of def
// when absent (null for a null def).
void PropsGetText(XMLNodeImpl* node, BSTR* out, const OLECHAR* path, const OLECHAR* def = nullptr,
                  bool* found = nullptr);
// Index of the first choice equal to the text without regard to case; -1
// when none matches, the text is null or the attribute is absent.
int32_t PropsGetChoiceIndex(XMLNodeImpl* node, const OLECHAR* path, const OLECHAR* const* choices,
                            bool* found = nullptr);
// The same with def for every case without a match.
int32_t PropsGetOptionIndex(XMLNodeImpl* node, const OLECHAR* path, const OLECHAR* const* choices, int32_t def);

// Runs f(PropValue&) on the attribute's record under its node's attribute
// lock (for conversions to any tag); false when the attribute is absent.
template <class F>
bool PropsReadValue(XMLNodeImpl* node, const OLECHAR* path, F&& f);

// Steppers: add step to the counter (0 when absent) and store the result;
// a modulo above 0 replaces the sum by its remainder (the sign of the sum).
// An absent counter is created only with create, and only in an existing
// node; without create it gives -1 and changes nothing. The read and the
// store happen under one lock, so concurrent steps are never lost.
int32_t PropsStepInt(XMLNodeImpl* node, const OLECHAR* path, int32_t step, bool create = true, int32_t modulo = 0);
int64_t PropsStepInt64(XMLNodeImpl* node, const OLECHAR* path, int64_t step, bool create = true, int64_t modulo = 0);
double PropsStepDouble(XMLNodeImpl* node, const OLECHAR* path, double step, bool create = true);

// Path setters: the node at the path (missing nodes created only with
// createNodes) gets the attribute named by the last token. With
// keepExisting an existing attribute is left as it is (false); a new one is
// appended for a negative position, else inserted there (false beyond the
// attribute count). Typed values are stored typed and printed when read as
// text; texts are stored as text and typed when read.
bool PropsSetInt(XMLNodeImpl* node, const OLECHAR* path, int32_t value, bool createNodes = true,
                 bool keepExisting = false, int32_t position = -1);
bool PropsSetInt64(XMLNodeImpl* node, const OLECHAR* path, int64_t value, bool createNodes = true,
                   bool keepExisting = false, int32_t position = -1);
bool PropsSetDouble(XMLNodeImpl* node, const OLECHAR* path, double value, bool createNodes = true,
                    bool keepExisting = false, int32_t position = -1);
bool PropsSetBool(XMLNodeImpl* node, const OLECHAR* path, bool value, bool createNodes = true,
                  bool keepExisting = false, int32_t position = -1);
bool PropsSetGuid(XMLNodeImpl* node, const OLECHAR* path, const GUID& value, bool createNodes = true,
                  bool keepExisting = false, int32_t position = -1);
bool PropsSetString(XMLNodeImpl* node, const OLECHAR* path, const OLECHAR* text, bool createNodes = true,
                    bool keepExisting = false, int32_t position = -1);
bool PropsSetStringPtr(XMLNodeImpl* node, const OLECHAR* path, const OLECHAR* text, bool createNodes = true,
                       bool keepExisting = false, int32_t position = -1);
bool PropsSetValueByPath(XMLNodeImpl* node, const OLECHAR* path, const OLECHAR* text, bool createNodes = true,
                         bool keepExisting = false, int32_t position = -1);
bool PropsSetBstr(XMLNodeImpl* node, const OLECHAR* path, BSTR text, bool createNodes = true, bool keepExisting = false,
                  int32_t position = -1);
// text is UTF-8 (the system's multi-byte code page).
bool PropsSetStringA(XMLNodeImpl* node, const OLECHAR* path, const char* text, bool createNodes = true,
                     bool keepExisting = false, int32_t position = -1);
// Stores the flag straight into the record (created at position unless
// noNewAttribute); for the value-attribute key into the node's name record.
bool PropsSetBoolValue(XMLNodeImpl* node, const OLECHAR* path, bool value, bool createNodes = true,
                       bool noNewAttribute = false, int32_t position = -1);

// Node-level setters on the attribute name: with replace an existing
// attribute is updated in place, otherwise it is left and the result is
// false; a new attribute is appended (negative position) or inserted. For
// the node's value-attribute key the node is renamed to the value's text
// instead (its first name kept as the tag name). All under the attribute
// lock for the whole operation.
bool NodeSetAttrInt(XMLNodeImpl* node, const PathToken& name, int32_t value, bool replace, int32_t position);
bool NodeSetAttrInt64(XMLNodeImpl* node, const PathToken& name, int64_t value, bool replace, int32_t position);
bool NodeSetAttrDouble(XMLNodeImpl* node, const PathToken& name, double value, bool replace, int32_t position);
bool NodeSetAttrBool(XMLNodeImpl* node, const PathToken& name, bool value, bool replace, int32_t position);
bool NodeSetAttrGuid(XMLNodeImpl* node, const PathToken& name, const GUID& value, bool replace, int32_t position);
bool NodeSetAttrString(XMLNodeImpl* node, const PathToken& name, const OLECHAR* text, bool replace, int32_t position);
bool NodeSetAttrText(XMLNodeImpl* node, const PathToken& name, const OLECHAR* text, bool replace, int32_t position);
bool NodeSetAttrPropValue(XMLNodeImpl* node, const PathToken& name, BSTR text, bool replace, int32_t position);
bool NodeSetAttrAnsi(XMLNodeImpl* node, const PathToken& name, const char* text, bool replace, int32_t position);

// The node the path's last token is an attribute of (not created), and
// that token.
XMLNodePtr PropsAttrOwner(XMLNodeImpl* node, const OLECHAR* path, PathToken* attribute);

template <class F>
bool PropsReadValue(XMLNodeImpl* node, const OLECHAR* path, F&& f) {
  PathToken attribute;
  XMLNodePtr owner = PropsAttrOwner(node, path, &attribute);
  if (!owner) return false;
  RWLockGuard guard(owner->m_pAttrLock, false);
  // The value key reads the node's name, which the child lock guards.
  RWLockGuard nameGuard(NodeNameEquals(owner, &attribute) == 1 ? &owner->m_childLock : nullptr, false);
  PropValue* value = NodeGetAttr(owner, attribute, false, -1);
  if (!value) return false;
  f(*value);
  return true;
}

}  // namespace XMLParse
