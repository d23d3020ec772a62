#pragma once
// The base of the system's internal reference-counted objects: answers only
// IUnknown (or the interface I it is built over, whose identifier is not
// looked for). The count starts at 0: whoever creates an object takes the
// first reference. The last Release deletes the object through its virtual
// destructor, which follows the IUnknown slots in the table. An unanswered
// QueryInterface leaves *ppv as it was.
#include "platform/base/hresult.h"
#include "platform/com/object_base.h"
#include "platform/com/unknown.h"
#include "platform/sync/interlocked.h"

template <class T, class I = IUnknown>
class AutoObjBase : public ComHeapObject<T, I, InterfaceMap<IdentityOnly<I>>, 0, false> {
 protected:
  AutoObjBase() = default;
};
