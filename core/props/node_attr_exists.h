#pragma once
#include "core/props/props_node.h"

namespace XMLParse {

// True when the node the path reaches (its last token taken as an attribute
// name) exists and holds that attribute, whatever its value. Creates nothing.
bool NodeAttrExists(XMLNodeImpl* node, const OLECHAR* path);

}  // namespace XMLParse
