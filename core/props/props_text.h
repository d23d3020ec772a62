#pragma once
// Property text: how a host's settings text is classified (a plain value,
// a name=value list or XML), how a name=value list is read into a node's
// attributes, and ApplyPropsSet, which applies a text to a node by its kind.
#include "core/props/props_node.h"
#include "core/text/string_list.h"

namespace XMLParse {

// The blanks of property text and of the XML reader: space, LF, CR, TAB,
// U+FDD0 to U+FDEF, U+FFEE and U+FFEF.
bool IsPropsBlank(OLECHAR c);

// The first c that is not inside a quoted run (a ' or " opens a run that
// only the same character closes; there are no escapes), or null.
const OLECHAR* FindCharOutsideQuotes(const OLECHAR* text, OLECHAR c);

enum ePropsValueKind : int32_t {
  ePropsValue_Plain = 0,  // no "=" outside quoted runs
  ePropsValue_List = 1,   // an "=" but no "<" outside quoted runs
  ePropsValue_Xml = 2,    // an "=" and a "<" outside quoted runs
  ePropsValue_Empty = 3,  // null or empty
};
int32_t ClassifyPropsValue(const OLECHAR* text);

// Reads the name=value items of text (up to end, or its terminating zero
// when end is null) into the node: values bare or in ' or " quotes (a
// missing closing quote runs to the end), separated by blanks. Mode 2
// first removes the node's attributes; mode 0 leaves existing attributes as
// they are, modes 1 and 2 overwrite them. With namesArePaths a name such as
// "video::enabled" names an attribute of a child, created when missing (and
// always overwritten). With bareNames a name without "=" is stored with an
// empty value. names (when given) receives every name read. True when at
// least one item was read, whether or not it could be stored.
bool ParsePropsString(XMLNodeImpl* node, const OLECHAR* text, const OLECHAR* end, bool bareNames, int32_t mode,
                      bool namesArePaths, StringList* names = nullptr);

// False when an item of the name=value list names, as a path from the node,
// an attribute of a node beyond the nesting limit (NodeLevelsFit).
bool PropsListFits(XMLNodeImpl* node, const OLECHAR* text);

// Applies a settings text to the node by its kind. Without a name: an
// empty value clears the node (its name kept), a plain value becomes its
// text, a list sets attributes by path, XML replaces the node's content
// and name; a list of which an item lies beyond the nesting limit is
// refused with E_INVALIDARG and changes nothing. With a name (a path), the target is the node at the path when
// mode is 0 or when mode is 2 and the name holds no "::", else the
// attribute at the path: an empty value removes it, a plain value sets its
// text, a list is read into the node at the path, and XML whose root tag
// equals that node's name replaces its content (E_INVALIDARG when the tag
// differs). HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a missing target,
// E_FAIL for a list without items, the XML reader's failures.
HRESULT ApplyPropsSet(XMLNodeImpl* node, const OLECHAR* name, const OLECHAR* value, int32_t mode, bool createNodes);

}  // namespace XMLParse
