/*
 * Reads, steps and stores attribute values addressed by a path. A path is resolved to the owning
 * node and the last token, and the work is then done on that node's record under its attribute
 * lock. Getters share Get, and most setters pass through SetByPath and SetAttr, with small lambdas
 * supplying the type. One key of a node stands for its name instead of an attribute: it is read
 * under the child lock as well, and written by renaming the node with none of its locks held here.
 */
#include "core/props/props_typed.h"

#include "core/props/props_path.h"
#include "platform/text/case_fold.h"
#include "platform/text/utf_convert.h"

namespace XMLParse {

// Never creates nodes, so getters and steppers that go through it leave the tree's shape alone. A
// null or empty path has no owner.
XMLNodePtr PropsAttrOwner(XMLNodeImpl* node, const OLECHAR* path, PathToken* attribute) {
  if (!node || !path || !*path) return XMLNodePtr();
  return FindOrCreateNodeByPath(node, path, -1, attribute, false, -1);
}

namespace {

// Null stays null, while an empty text becomes an empty BSTR; a failed allocation throws instead
// of passing for a null text.
BSTR CopyText(const OLECHAR* text) { return text ? ThrowIfNull(SysAllocString(text)) : nullptr; }

// Reads the attribute under its node's lock: read(value) when present,
// else def.
template <class T, class Read>
T Get(XMLNodeImpl* node, const OLECHAR* path, T def, bool* found, Read&& read) {
  // The result starts as the default and is replaced only when the callback runs, which happens
  // just when the attribute is present.
  T result = def;
  const bool present = PropsReadValue(node, path, [&](PropValue& v) { result = read(v); });
  if (found) *found = present;
  return result;
}

// The common body of the node-level setters. apply(record) stores the
// value in a record: typed values mark the text stale, texts replace it.
template <class Apply>
bool SetAttr(XMLNodeImpl* node, const PathToken& name, bool replace, int32_t position, Apply&& apply) {
  if (!node) return false;
  if (NodeNameEquals(node, &name) == 1) {
    // The value key stands for the node's name: a rename, which takes the
    // parent's child lock, so no lock of this node is held around it.
    {
      RWLockGuard nameGuard(&node->m_childLock, true);
      if (!node->m_bsTagName) {
        // The tag name is filled only while it is null, so a second rename does not replace the
        // first name. A name without text is saved as an empty string, which also counts as
        // filled.
        const OLECHAR* current = PropValueGetText(node->m_name);
        node->m_bsTagName = CopyText(current ? current : u"");
      }
    }
    // The value goes through a temporary record to get its text form, so a number or a flag can
    // serve as a name too. The replace and position arguments play no part in a rename.
    PropValue record;
    apply(record);
    const OLECHAR* text = PropValueGetText(record);
    return NodeSetName(node, text ? text : u"");
  }
  // Held from the lookup to the insertion, so two threads cannot both miss the same name and add
  // it twice.
  RWLockGuard guard(node->m_pAttrLock, true);
  NodeAttrMap& attrs = node->m_attrs;
  const int32_t at = attrs.NodeFindIndex(name.start, name.length);
  if (at >= 0) {
    if (!replace) return false;
    apply(attrs.ValueAt(at));
    return true;
  }
  // A negative length would turn into a huge count in the cast to UINT below.
  if (name.length < 0) return false;
  // The record is filled before the attribute is added, so a conversion that throws leaves the map
  // as it was.
  PropValue record;
  apply(record);
  const ScopedBstr stored(ThrowIfNull(SysAllocStringLen(name.start, static_cast<UINT>(name.length))));
  return position < 0 ? attrs.NodeAttrAdd(stored.Get(), record) : attrs.NodeAttrInsert(position, stored.Get(), record);
}

// The common body of the path setters: finds (or makes) the node that owns
// the path's attribute and has the node setter set it to value.
template <class NodeSetter, class Value>
bool SetByPath(XMLNodeImpl* node, const OLECHAR* path, bool createNodes, bool keepExisting, int32_t position,
               NodeSetter set, const Value& value) {
  if (!node || !path) return false;
  PathToken attribute;
  // Nodes created here remain even when the setter then returns false, for example because
  // keepExisting protects the attribute.
  XMLNodePtr owner = FindOrCreateNodeByPath(node, path, -1, &attribute, createNodes, -1);
  if (!owner) return false;
  // The flag is turned round here: path setters take keepExisting, node setters take replace.
  return set(owner.get(), attribute, value, !keepExisting, position);
}

// The locks under which a value is read and changed in place: the
// attribute lock, and for the value key (which stands for the node's name)
// also the child lock that guards the name. A step of the name is stored by
// renaming after both are let go: a rename takes the parent's child lock.
struct NameGuards {
  // Members are locked in the order they are declared: attribute lock, then child lock.
  // PropsReadValue takes them in the same order, and swapping them here could deadlock against it.
  RWLockGuard attrs;
  RWLockGuard name;
  NameGuards(XMLNodeImpl* node, bool byName)
      : attrs(node->m_pAttrLock, true), name(byName ? &node->m_childLock : nullptr, true) {}
};

// Adds two integers with the wrap-around of their width, then applies the
// modulo (truncating division: the remainder has the sign of the sum).
template <class T, class U>
T StepSum(T value, T step, T modulo) {
  // Signed overflow is undefined, so the addition is done unsigned: for 32 bits, 2147483647 + 1
  // gives -2147483648.
  T sum = static_cast<T>(static_cast<U>(value) + static_cast<U>(step));
  // With modulo 10, 8 + 5 gives 3 and -8 + 5 stays -3. A modulo of zero or less leaves the sum
  // alone, which also keeps out division by zero.
  if (modulo > 0) sum %= modulo;
  return sum;
}

}  // namespace

int32_t PropsGetInt(XMLNodeImpl* node, const OLECHAR* path, int32_t def, bool* found) {
  return Get(node, path, def, found, [](PropValue& v) { return PropValueAsInt(v); });
}

bool PropsGetBool(XMLNodeImpl* node, const OLECHAR* path, bool def, bool* found) {
  return Get(node, path, def, found, [](PropValue& v) { return PropValueAsBool(v); });
}

double PropsGetDouble(XMLNodeImpl* node, const OLECHAR* path, double def, bool* found) {
  return Get(node, path, def, found, [](PropValue& v) { return PropValueAsDouble(v); });
}

// The default stands in only for an absent attribute: a present one whose text is null gives null.
const OLECHAR* PropsGetTextRef(XMLNodeImpl* node, const OLECHAR* path, const OLECHAR* def, bool* found) {
  return Get(node, path, def, found, [](PropValue& v) -> const OLECHAR* { return PropValueGetText(v); });
}

// The caller owns the new string. What *out held before is overwritten without being freed. With a
// null out nothing happens, and *found is not written either.
void PropsGetText(XMLNodeImpl* node, BSTR* out, const OLECHAR* path, const OLECHAR* def, bool* found) {
  if (!out) return;
  BSTR copy = nullptr;
  // The copy is made inside the callback, while the lock still keeps other threads from changing
  // the record's text.
  bool present = PropsReadValue(node, path, [&](PropValue& v) { copy = CopyText(PropValueGetText(v)); });
  if (!present) copy = CopyText(def);
  if (found) *found = present;
  *out = copy;
}

// A result of -1 with *found true means that the attribute exists but matches no choice.
int32_t PropsGetChoiceIndex(XMLNodeImpl* node, const OLECHAR* path, const OLECHAR* const* choices, bool* found) {
  return Get(node, path, int32_t{-1}, found, [&](PropValue& v) -> int32_t {
    const OLECHAR* text = PropValueGetText(v);
    if (!text || !choices) return -1;
    // The array must end with a null pointer, as no count is passed. The first match wins, so a
    // later duplicate is never returned.
    for (int32_t i = 0; choices[i]; ++i) {
      if (EqualNoCase(text, choices[i])) return i;
    }
    return -1;
  });
}

int32_t PropsGetOptionIndex(XMLNodeImpl* node, const OLECHAR* path, const OLECHAR* const* choices, int32_t def) {
  const int32_t index = PropsGetChoiceIndex(node, path, choices);
  return index < 0 ? def : index;
}

// A result of -1 can also be a real count, for example 0 stepped by -1, so it does not prove
// failure.
int32_t PropsStepInt(XMLNodeImpl* node, const OLECHAR* path, int32_t step, bool create, int32_t modulo) {
  PathToken attribute;
  XMLNodePtr owner = PropsAttrOwner(node, path, &attribute);
  if (!owner) return -1;
  // Settled before locking, because it decides whether NameGuards takes the child lock too.
  const bool byName = NodeNameEquals(owner, &attribute) == 1;
  int32_t result;
  {
    NameGuards guards(owner, byName);
    PropValue* v = NodeGetAttr(owner, attribute, false, -1);
    if (!v && !create) return -1;
    result = StepSum<int32_t, uint32_t>(v ? PropValueAsInt(*v) : 0, step, modulo);
    if (!byName) {
      // Stored while the guards are still held, so no other step can come between the read and the
      // write. The setter takes the attribute lock again on this thread, so that lock must allow
      // its writer to re-enter.
      NodeSetAttrInt(owner, attribute, result, true, -1);
      return result;
    }
  }
  // Reached only for the value key, once the block has released both locks; the setter then
  // renames the node to the printed number.
  NodeSetAttrInt(owner, attribute, result, true, -1);
  return result;
}

// Follows PropsStepInt with 64-bit reading, wrapping and storing, so a counter may pass 2147483647
// without turning negative.
int64_t PropsStepInt64(XMLNodeImpl* node, const OLECHAR* path, int64_t step, bool create, int64_t modulo) {
  PathToken attribute;
  XMLNodePtr owner = PropsAttrOwner(node, path, &attribute);
  if (!owner) return -1;
  const bool byName = NodeNameEquals(owner, &attribute) == 1;
  int64_t result;
  {
    NameGuards guards(owner, byName);
    PropValue* v = NodeGetAttr(owner, attribute, false, -1);
    if (!v && !create) return -1;
    result = StepSum<int64_t, uint64_t>(v ? PropValueAsInt64(*v) : 0, step, modulo);
    if (!byName) {
      NodeSetAttrInt64(owner, attribute, result, true, -1);
      return result;
    }
  }
  NodeSetAttrInt64(owner, attribute, result, true, -1);
  return result;
}

double PropsStepDouble(XMLNodeImpl* node, const OLECHAR* path, double step, bool create) {
  PathToken attribute;
  XMLNodePtr owner = PropsAttrOwner(node, path, &attribute);
  if (!owner) return -1.0;
  const bool byName = NodeNameEquals(owner, &attribute) == 1;
  double result;
  {
    NameGuards guards(owner, byName);
    PropValue* v = NodeGetAttr(owner, attribute, false, -1);
    if (!v && !create) return -1.0;
    // Doubles need neither the unsigned detour nor a modulo, but rounding adds up: ten steps of
    // 0.1 from 0 give slightly less than 1.
    result = (v ? PropValueAsDouble(*v) : 0.0) + step;
    if (!byName) {
      NodeSetAttrDouble(owner, attribute, result, true, -1);
      return result;
    }
  }
  NodeSetAttrDouble(owner, attribute, result, true, -1);
  return result;
}

// ------------------------------------------------------------ node setters

bool NodeSetAttrInt(XMLNodeImpl* node, const PathToken& name, int32_t value, bool replace, int32_t position) {
  // The lambda refers to the caller's value without copying it, which is sound because SetAttr
  // runs it before returning. The other node setters rely on the same.
  return SetAttr(node, name, replace, position, [&](PropValue& v) { PropValueSetInt(v, value); });
}

bool NodeSetAttrInt64(XMLNodeImpl* node, const PathToken& name, int64_t value, bool replace, int32_t position) {
  return SetAttr(node, name, replace, position, [&](PropValue& v) { PropValueSetInt64(v, value); });
}

bool NodeSetAttrDouble(XMLNodeImpl* node, const PathToken& name, double value, bool replace, int32_t position) {
  return SetAttr(node, name, replace, position, [&](PropValue& v) { PropValueSetDouble(v, value); });
}

bool NodeSetAttrBool(XMLNodeImpl* node, const PathToken& name, bool value, bool replace, int32_t position) {
  return SetAttr(node, name, replace, position, [&](PropValue& v) { PropValueSetBool(v, value); });
}

bool NodeSetAttrGuid(XMLNodeImpl* node, const PathToken& name, const GUID& value, bool replace, int32_t position) {
  return SetAttr(node, name, replace, position, [&](PropValue& v) { PropValueSetGuid(v, value); });
}

bool NodeSetAttrString(XMLNodeImpl* node, const PathToken& name, const OLECHAR* text, bool replace, int32_t position) {
  return SetAttr(node, name, replace, position, [&](PropValue& v) { PropValueSetText(v, text); });
}

bool NodeSetAttrText(XMLNodeImpl* node, const PathToken& name, const OLECHAR* text, bool replace, int32_t position) {
  return NodeSetAttrString(node, name, text, replace, position);
}

bool NodeSetAttrPropValue(XMLNodeImpl* node, const PathToken& name, BSTR text, bool replace, int32_t position) {
  return SetAttr(node, name, replace, position, [&](PropValue& v) { PropValueSetBstr(v, text); });
}

bool NodeSetAttrAnsi(XMLNodeImpl* node, const PathToken& name, const char* text, bool replace, int32_t position) {
  return SetAttr(node, name, replace, position, [&](PropValue& v) { PropValueSetAnsi(v, text); });
}

// ------------------------------------------------------------ path setters

bool PropsSetInt(XMLNodeImpl* node, const OLECHAR* path, int32_t value, bool createNodes, bool keepExisting,
                 int32_t position) {
  return SetByPath(node, path, createNodes, keepExisting, position, NodeSetAttrInt, value);
}

bool PropsSetInt64(XMLNodeImpl* node, const OLECHAR* path, int64_t value, bool createNodes, bool keepExisting,
                   int32_t position) {
  return SetByPath(node, path, createNodes, keepExisting, position, NodeSetAttrInt64, value);
}

bool PropsSetDouble(XMLNodeImpl* node, const OLECHAR* path, double value, bool createNodes, bool keepExisting,
                    int32_t position) {
  return SetByPath(node, path, createNodes, keepExisting, position, NodeSetAttrDouble, value);
}

bool PropsSetBool(XMLNodeImpl* node, const OLECHAR* path, bool value, bool createNodes, bool keepExisting,
                  int32_t position) {
  return SetByPath(node, path, createNodes, keepExisting, position, NodeSetAttrBool, value);
}

bool PropsSetGuid(XMLNodeImpl* node, const OLECHAR* path, const GUID& value, bool createNodes, bool keepExisting,
                  int32_t position) {
  return SetByPath(node, path, createNodes, keepExisting, position, NodeSetAttrGuid, value);
}

bool PropsSetString(XMLNodeImpl* node, const OLECHAR* path, const OLECHAR* text, bool createNodes, bool keepExisting,
                    int32_t position) {
  return SetByPath(node, path, createNodes, keepExisting, position, NodeSetAttrString, text);
}

bool PropsSetStringPtr(XMLNodeImpl* node, const OLECHAR* path, const OLECHAR* text, bool createNodes, bool keepExisting,
                       int32_t position) {
  return PropsSetString(node, path, text, createNodes, keepExisting, position);
}

bool PropsSetValueByPath(XMLNodeImpl* node, const OLECHAR* path, const OLECHAR* text, bool createNodes,
                         bool keepExisting, int32_t position) {
  return PropsSetString(node, path, text, createNodes, keepExisting, position);
}

bool PropsSetBstr(XMLNodeImpl* node, const OLECHAR* path, BSTR text, bool createNodes, bool keepExisting,
                  int32_t position) {
  return SetByPath(node, path, createNodes, keepExisting, position, NodeSetAttrPropValue, text);
}

bool PropsSetStringA(XMLNodeImpl* node, const OLECHAR* path, const char* text, bool createNodes, bool keepExisting,
                     int32_t position) {
  return SetByPath(node, path, createNodes, keepExisting, position, NodeSetAttrAnsi, text);
}

// Unlike the other path setters it has no way to protect an existing value: noNewAttribute only
// stops a missing attribute from being added.
bool PropsSetBoolValue(XMLNodeImpl* node, const OLECHAR* path, bool value, bool createNodes, bool noNewAttribute,
                       int32_t position) {
  if (!node || !path) return false;
  PathToken attribute;
  XMLNodePtr owner = FindOrCreateNodeByPath(node, path, -1, &attribute, createNodes, -1);
  if (!owner) return false;
  // The value key stands for the name: set by renaming.
  if (NodeNameEquals(owner, &attribute) == 1) return NodeSetAttrBool(owner, attribute, value, true, position);
  RWLockGuard guard(owner->m_pAttrLock, true);
  // The position matters only when the attribute is added. The record is changed in place, so the
  // lock above must cover both this lookup and the store.
  PropValue* v = NodeGetAttr(owner, attribute, !noNewAttribute, position);
  if (!v) return false;
  PropValueSetBool(*v, value);
  return true;
}

}  // namespace XMLParse
