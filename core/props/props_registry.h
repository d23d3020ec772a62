#pragma once
// Settings kept between runs in the current user's registry: one key holds
// one node, its text as the key's default value and each attribute as a
// named value (types as registry_value_text.h chooses them).
#include "core/props/props_node.h"
#include "platform/registry/registry.h"

namespace XMLParse {

// Overlays the values stored under root\keyPath on the node's attributes
// (created as needed, overwriting what is there) and, with saveBack, writes
// the node back. With dotted, value names with "." are paths ("." becomes
// "::") and names without "." set the text of an existing child. A missing or
// unreadable key leaves the node as it is. Always S_OK.
HRESULT LoadPropsFromRegistry(XMLNodeImpl* node, HKEY root, const OLECHAR* keyPath, bool saveBack, bool dotted);

// Writes the node's text (when not empty) and attributes into parent\subkey,
// creating the key. A null prefix writes that plain form; a non-null prefix
// (even empty) writes the dotted form, where names carry the prefix and "."
// and element children follow, flattened into the same key. Values no longer
// in the node stay in the key. E_POINTER for a null node; the failure when
// the key can neither be created nor opened; else S_OK.
HRESULT SavePropsToRegistry(XMLNodeImpl* node, HKEY parent, const OLECHAR* subkey, const OLECHAR* prefix);

}  // namespace XMLParse
