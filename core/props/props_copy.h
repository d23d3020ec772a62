#pragma once
// Copying settings between property trees: a node made the copy of another
// (attributes merged by a mode, children replaced by copies), and the
// attributes of one node (and optionally of its children) merged into
// another. Values travel as text and are typed again when first read.
//
// The source's locks are held while the target is changed, so two copies
// between the same two nodes in opposite directions must not run at once.
#include "core/props/props_node.h"

namespace XMLParse {

// How attributes are merged.
enum eCopyMode : int32_t {
  eCopyMode_AddMissing = 0,  // only attributes the target lacks; present ones keep their values
  eCopyMode_Overwrite = 1,   // every copied attribute takes the source's value
  eCopyMode_Replace = 2,     // the target's attributes are removed first
};

// Makes target a copy of source: its children are removed, it is renamed
// when bCopyName, the attributes are merged by mode and copies of the
// source's children (text joined, elements named in skip left out at every
// level) are appended. Returns the number of element nodes copied, or -1
// for a text node as source, a null target, the source itself as target,
// or a tree more than kMaxNodeNesting levels deep (the copy then stops
// where the limit is met).
int32_t CopyNodeContent(XMLNodeImpl* source, XMLNodeImpl* target, bool bCopyName, int32_t mode,
                        const OLECHAR* const* skip = nullptr);
// Merges the attributes of source into target by mode. With an include
// list only those are copied, unless an exclude list is also given, which
// then names the only ones left out; with only an exclude list, all but
// those. With a child list, the attributes of each element child whose
// name it accepts (compared without regard to case; an empty list accepts
// all) are merged into the target's child of that name, created when
// missing, recursively. Returns the number copied, or -1 for a null target
// or the source itself.
int32_t CopyNodeAttributes(XMLNodeImpl* source, XMLNodeImpl* target, int32_t mode,
                           const OLECHAR* const* include = nullptr, const OLECHAR* const* exclude = nullptr,
                           const OLECHAR* const* children = nullptr);

// True when name equals an entry exactly; *index receives its position.
bool NameInList(const OLECHAR* name, const OLECHAR* const* list, int32_t* index = nullptr);
// True when name equals an entry without regard to case; a null list
// accepts every name; a null name none.
bool NameInListNoCase(const OLECHAR* name, const OLECHAR* const* list);

}  // namespace XMLParse
