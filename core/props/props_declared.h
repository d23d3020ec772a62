#pragma once
// Declared attributes: a node lists the attributes it understands in its
// declarations child ("attributes_info"), one entry node per attribute, with
// the attributes "type", "default", "values", "min", "max" and "select_from",
// a description (the entry's text) and, for option lists with descriptions,
// one child per allowed value. A name the node does not declare is looked up
// one level up, in the parent's declarations, unless the node's declarations
// child says "inherit" false.
#include "core/props/props_node.h"
#include "core/props/props_store.h"

namespace XMLParse {

// Kinds of declared information, in the order AttributesInfoGet takes them.
enum eAttrInfoKind : int32_t {
  eAttrInfo_Description = 0,
  eAttrInfo_Type = 1,
  eAttrInfo_Default = 2,
  eAttrInfo_Values = 3,
  eAttrInfo_Min = 4,
  eAttrInfo_Max = 5,
};

// The name of the node's declarations child.
const OLECHAR* DeclarationsChildName(XMLNodeImpl* node);

bool NodeHasAttributesInfo(XMLNodeImpl* node);

// With a null name: whether the node has a name. With rest: whether the name
// (tag name preferred) begins with name, without regard to case, followed by
// the separator or the end (*rest then receives a copy of the name from the
// separator on, which the caller frees, or null when the name ended). Else
// whether the names are equal without regard to case. False for a text node.
bool NodeNameMatches(XMLNodeImpl* node, const OLECHAR* name, BSTR* rest, OLECHAR separator);

// The nearest ancestor whose name equals name without regard to case; the
// parent for a null or empty name; null when there is none.
XMLNodePtr FindAncestorByName(XMLNodeImpl* node, const OLECHAR* name);

// The entry that declares the attribute, or null; *declarations (when given)
// receives the declarations node in which the look-up ended. With bCreate the
// entry is found or made in the node's own declarations child.
XMLNodePtr FindAttrInfo(XMLNodeImpl* node, const OLECHAR* name, XMLNodePtr* declarations, bool bCreate);

// Counts, indexes or collects the declared names (own entries and the
// parent's, when inherited). *count receives the number of entries; with an
// index, the declarations node that holds the index-th entry is chosen (the
// parent's entries come first) and the index is made relative to it; names
// receives the own entries, then the parent's (flag 1), then the present but
// undeclared attributes (flag 0). Returns the chosen declarations node.
XMLNodePtr ListDeclaredProps(XMLNodeImpl* node, int32_t* count, int32_t* index, PropNameSet* names,
                             bool bCreateMissing);

// Declares an option list: the entry is cleared, then given "values" joined
// by "|" (without descriptions and node array) or one child per value (with
// their descriptions as text), and "type" "option_fixed" or "option".
// values and descriptions are null-terminated lists. nodes (when given)
// receives the value children. Null for a null or empty name.
XMLNodePtr PropsOptionInfo(XMLNodeImpl* node, const OLECHAR* name, const OLECHAR* const* values,
                           const OLECHAR* const* descriptions, bool bFixed, std::vector<XMLNodePtr>* nodes);

// The value's child of the entry that declares the attribute (or of the
// entry its "select_from" names); a null or empty value means the
// attribute's current text.
XMLNodePtr FindSelectFromNode(XMLNodeImpl* node, const OLECHAR* name, const OLECHAR* value);

// The declaration tree linked under name in the objects map of the node or
// its nearest ancestor that has one; null with bNoSearch or when none is
// linked. *holder receives the node in whose map it was found.
XMLNodePtr FindAttributeInfoNode(XMLNodeImpl* node, const OLECHAR* name, bool bNoSearch, XMLNodePtr* holder);

// The declared text of the attribute's kind of information in *out (a new
// BSTR, null when there is none). False for a null or empty name or a kind
// outside 0..5; true otherwise, with *out null when nothing is declared.
bool AttributesInfoText(XMLNodeImpl* node, const OLECHAR* name, int32_t kind, BSTR* out);

// The node's group in a linked declaration tree: with no attribute name its
// description, else the group's attribute of that name, following the
// groups' "inherit" texts. False when nothing is found (*out untouched).
bool NodeTypeInfoText(XMLNodeImpl* node, const OLECHAR* attributeName, BSTR* out);

}  // namespace XMLParse
