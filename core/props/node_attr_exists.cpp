#include "core/props/node_attr_exists.h"

#include "core/props/props_path.h"

namespace XMLParse {

bool NodeAttrExists(XMLNodeImpl* node, const OLECHAR* path) {
  if (!node || !path || !*path) return false;
  PathToken attribute;
  XMLNodePtr at = FindOrCreateNodeByPath(node, path, 0, &attribute, false, -1);
  return at && NodeGetAttr(at, attribute, false, -1) != nullptr;
}

}  // namespace XMLParse
