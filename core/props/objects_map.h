#pragma once
// A map of named reference-counted objects: parallel arrays of names (owned
// copies) and objects (one reference each) in insertion order, with an
// index from NameBucket64 of the name to the position. As in the property
// tree, names that differ only in ASCII case are one name.
//
// The positional operations take no lock: the caller holds m_lock, the read
// side for look-ups and the write side for changes. ObjectsMapRemove and
// ObjectsMapGetNode take it themselves.
#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "core/memory/auto_obj_base.h"
#include "core/threads/rw_lock.h"
#include "platform/win.h"

namespace XMLParse {
class XMLNodePtr;
}

// The base of objects kept in an ObjectsMap whose kind is told by their
// run-time type; created with a count of 0, deleted by the last Release.
class ObjectBase : public AutoObjBase<ObjectBase> {
 protected:
  ObjectBase() = default;
  ~ObjectBase() override = default;
};

// An object that holds one value (a node link holds an XMLNodePtr).
template <class T>
class ObjectVal : public ObjectBase {
 public:
  explicit ObjectVal(T value) : m_value(static_cast<T&&>(value)) {}
  const T& Value() const { return m_value; }

 private:
  T m_value;
};

class ObjectsMap {
 public:
  ObjectsMap();
  ~ObjectsMap() { ObjectsMapRemoveAll(); }
  ObjectsMap(const ObjectsMap&) = delete;
  ObjectsMap& operator=(const ObjectsMap&) = delete;

  // Position of the name, or -1.
  int32_t ObjectsMapIndexOf(const OLECHAR* name) const;
  // Adds a copy of the name and a reference to the object; false when the
  // name is present, the object is null or the arrays cannot grow.
  bool ObjectsMapAdd(const OLECHAR* name, IUnknown* object);
  // Frees the name, releases the object, moves the later entries down.
  bool ObjectsMapRemoveAt(int32_t position);
  void ObjectsMapRemoveAll();
  int32_t Count() const { return static_cast<int32_t>(m_objects.size()); }
  IUnknown* ObjectAt(int32_t position) const { return m_objects[static_cast<size_t>(position)]; }
  BSTR NameAt(int32_t position) const { return m_names[static_cast<size_t>(position)]; }

  // Under the write lock: removes the named object (null: all of them);
  // true when something was removed or all were asked for.
  bool ObjectsMapRemove(const OLECHAR* name);
  // Under the read lock: the node linked under that name (an
  // ObjectVal<XMLNodePtr>) with a new reference, or null.
  bool ObjectsMapGetNode(XMLParse::XMLNodePtr* out, const OLECHAR* name);

  CRWSynchroLiteRW m_lock;

 private:
  void Rebuild();

  std::vector<BSTR> m_names;  // owned
  std::vector<IUnknown*> m_objects;
  std::multimap<uint64_t, int32_t> m_index;
  // Names fold their ASCII case in the hash, as the property tree's do.
  static constexpr bool kFold = true;
};
