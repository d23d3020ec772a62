#pragma once
// The platform base in one include: types, HRESULTs, errors, GUIDs, BSTRs,
// IUnknown, critical sections, interlocked operations and Sleep.
#include "platform/base/hr_exception.h"
#include "platform/base/hresult.h"
#include "platform/base/last_error.h"
#include "platform/base/system_time.h"
#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/sync/critical_section.h"
#include "platform/sync/interlocked.h"
#include "platform/sync/sleep.h"
