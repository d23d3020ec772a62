#pragma once
// Property paths: tokens joined by "::" ("." is an ordinary character, so
// "preview.downscale" is one token). A token may end in an index suffix
// "(N)" that selects the N-th (from 0) of the children of that name:
// "list::item(1)" is the second child "item" of "list". The number after
// a "(" selects also when the token goes on after it: "a(2)b" is the third
// child "a(2)b" (only a suffix that ends the token is cut from the name).
// For node operations every token names a node; for attribute operations
// the last token names the attribute and the tokens before it the nodes.
//
// The walkers lock each node as they reach it and hold no lock between
// tokens; callers that need a consistent tree (the objects' property
// methods) hold their store's lock around the call.
#include <vector>

#include "core/props/props_node.h"

namespace XMLParse {

// Scans the token that starts at p: *length receives its units up to the
// next "::" or the end; *index (when given) the decimal number that follows
// the token's last "(" (leading blanks and a sign allowed, saturated to 32
// bits; 0 without digits or without a "("), and *nameLength (when given)
// the units before a well-formed "(N)" that ends the token, else all of
// them. Returns the "::" that ends the token, or null when the token ends
// the path.
const OLECHAR* NextPathToken(const OLECHAR* p, int32_t* length, int32_t* index, int32_t* nameLength = nullptr);
// The number of "::"-separated tokens of the path up to end (null: its
// terminating zero); 0 for a null path, 1 for an empty one.
size_t PathTokenCount(const OLECHAR* path, const OLECHAR* end = nullptr);
// The node's level in its tree: 1 for a node without parent, one more for
// each step down; counted no further than kMaxNodeNesting + 1.
int32_t NodeLevel(XMLNodeImpl* node);
// True when nodes down to `levels` below the node stay within
// kMaxNodeNesting levels of its tree, the one nesting limit of every tree:
// the walkers make no node beyond it, and the XML reader and writer and
// the copies stop there.
bool NodeLevelsFit(XMLNodeImpl* node, size_t levels);
// Appends one token per "::"-separated part of the path (a path ending in
// "::", or holding "::::", gives empty tokens); returns their number.
int32_t SplitPropsPath(const OLECHAR* path, std::vector<PathToken>* tokens);

// The node at the path from start, or null. With lastToken given, the last
// token is not walked but copied there (it names an attribute or a node the
// caller makes). An index above 0 replaces the index of the last walked
// token. With bCreate, missing nodes are created (appended, or inserted at
// min(insertPosition, count) when that is not negative); a walk that would
// reach below the nesting limit (NodeLevelsFit) gives null and makes nothing. On a miss at the
// last walked token, *parentOnMiss receives the node that lacks it and
// *tokenStartOnMiss the token's start. A null or empty path gives start.
XMLNodePtr FindOrCreateNodeByPath(XMLNodeImpl* start, const OLECHAR* path, int32_t index, PathToken* lastToken,
                                  bool bCreate, int32_t insertPosition, XMLNodePtr* parentOnMiss = nullptr,
                                  const OLECHAR** tokenStartOnMiss = nullptr);
// The node at a path of node names (all tokens walked).
XMLNodePtr FindChildByPath(XMLNodeImpl* start, const OLECHAR* path, bool bCreate, int32_t insertPosition = -1,
                           XMLNodePtr* parentOnMiss = nullptr, const OLECHAR** tokenStartOnMiss = nullptr);
// A new element named by the path's last token under the node at the rest
// of the path (created when missing), always added anew; null for a text
// node as start, a null path or a new child below the nesting limit.
XMLNodePtr AddChildByPath(XMLNodeImpl* start, const OLECHAR* path, const OLECHAR* text, int32_t insertPosition);
// A new element child named by the token, with text when given; inserted
// at the position when 0 <= position < child count, else appended.
XMLNodePtr AddChildNode(XMLNodeImpl* node, const PathToken& name, const OLECHAR* text, int32_t insertPosition);

// The value of the attribute the path names, or null (nothing is created).
// *outNode (when given) receives its node with a reference; *outChild the
// node's child named like the attribute, without a reference. The value
// pointer is only good while nobody changes that node's attributes: typed
// readers use the locked getters of props_typed.h instead.
PropValue* PropsGetValue(XMLNodeImpl* start, const OLECHAR* path, XMLNodePtr* outNode = nullptr,
                         CoXMLNode** outChild = nullptr);
// Sets the text of the node at the path (created when bCreate).
bool PropsSetNodeText(XMLNodeImpl* start, const OLECHAR* path, const OLECHAR* text, bool bCreate);
bool PropsRemoveAttr(XMLNodeImpl* start, const OLECHAR* path);
// Removes the node at the path from its parent; false for an empty path,
// a missing node, a node without parent or the start node itself.
bool PropsRemoveNode(XMLNodeImpl* start, const OLECHAR* path);
// The first element child whose attribute (a path from the child) has that
// value; *position receives its position or -1. Without bCaseSensitive both
// texts are lowered first.
XMLNodePtr FindChildByAttrValue(XMLNodeImpl* node, const OLECHAR* attrName, const OLECHAR* value, int32_t* position,
                                bool bCaseSensitive);

// Node operations.
bool NodeRemoveChildren(XMLNodeImpl* node);
// Removes the child at the position; when text children then meet at
// positions i-1 and i (2 <= i <= count-2) they are joined.
bool NodeRemoveChild(XMLNodeImpl* node, int32_t position);
bool NodeRemoveChildObject(XMLNodeImpl* node, CoXMLNode* child);
// Neither list: all attributes. Only keep: all not in it. Remove: those of
// it that keep does not name. Names are compared exactly.
void NodeRemoveAttributes(XMLNodeImpl* node, const OLECHAR* const* remove = nullptr,
                          const OLECHAR* const* keep = nullptr);
// Renames the node and re-keys it in its parent.
bool NodeSetName(XMLNodeImpl* node, const OLECHAR* name);
// The "::"-joined names from below the root (or below the stop node or
// stop object) down to the node, into *out; null and *out untouched when
// there is nothing to join or this is a text node.
BSTR NodePathBuild(XMLNodeImpl* node, BSTR* out, XMLNodeImpl* stopNode = nullptr, IUnknown* stopObject = nullptr);
// The stored name of the attribute at the position (not a copy), or null;
// *out receives the node's path, "::" and the name (the bare name for an
// empty path).
BSTR AttrFullNameByIndex(XMLNodeImpl* node, int32_t position, BSTR* out, XMLNodeImpl* stopNode = nullptr,
                         IUnknown* stopObject = nullptr);

}  // namespace XMLParse
