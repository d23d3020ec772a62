#pragma once
// The property store of an object with property interfaces (the preview
// and the live source): the object's property lock, the set of its
// property names and the root node "k-props".
#include <map>
#include <vector>

#include "core/props/props_node.h"

// A set of names, each with a one-byte flag (1: declared; 0: only present
// as an attribute). Names that differ only in ASCII case are one name.
class PropNameSet {
 public:
  PropNameSet() = default;
  ~PropNameSet() { Clear(); }
  PropNameSet(const PropNameSet&) = delete;
  PropNameSet& operator=(const PropNameSet&) = delete;

  // 1 when the name was added with the flag; 0 when it is present already,
  // is null or the set cannot grow.
  int32_t NodeAddAttrName(const OLECHAR* name, uint8_t flag);
  // Adds every name of the map in order unless present; the number added.
  int32_t NodeAddAttrNames(const XMLParse::NodeAttrMap& source, uint8_t flag);
  int32_t NodeAddAttrNames(const XMLParse::NodeChildMap& source, uint8_t flag);
  // Position of the name, or -1.
  int32_t IndexOf(const OLECHAR* name) const;
  void Clear();

  int32_t Count() const { return static_cast<int32_t>(m_names.size()); }
  BSTR NameAt(int32_t position) const { return m_names[static_cast<size_t>(position)]; }
  uint8_t FlagAt(int32_t position) const { return m_flags[static_cast<size_t>(position)]; }

 private:
  std::vector<BSTR> m_names;  // owned
  std::vector<uint8_t> m_flags;
  std::multimap<uint64_t, int32_t> m_index;
  bool m_fold = true;
};

// The owning object's property methods take m_lock; every node operation
// then takes the nodes' own locks (store first, then parent before child).
struct PropsStore {
  // PropsStoreInit: the lock, an empty name set and the root.
  PropsStore();

  CRWSynchroLiteRW m_lock;
  PropNameSet m_names;
  XMLParse::XMLNodePtr m_root;
};

// The root, or with a non-empty path the node at that path under the root,
// created when missing; null only when a node cannot be made.
XMLParse::XMLNodePtr PropsNodeGet(PropsStore* store, const OLECHAR* path = nullptr);
// The root, or the node at the path without creating it (null when missing).
XMLParse::XMLNodePtr PropsFindNode(PropsStore* store, const OLECHAR* path = nullptr);
