#pragma once
// The primitive status codes, geometry and memory services the rotation uses.
#include "primitives/dispatch/primitive_memory.h"
#include "primitives/dispatch/primitive_status.h"
#include "primitives/rotate/pending_base.h"
